// Fixed-point units of tracks.
#pragma once

#include <cmath>
#include <cstdint>

namespace vm {

constexpr double kTrackUnitsPerRadian = 63781370.0;  // 0.1 m of arc on a 6378137 m sphere
constexpr double kTicksPerDay = 17280000.0;          // 1/200 s
constexpr double kSecondsPerDay = 86400.0;

// static_cast<int64_t>(std::floor(x)) without a call into the maths library
// where the conversion is exact (|x| < 2^52), since the baseline x86-64
// instruction set has no rounding instruction and the track code rounds
// several values per point.
inline int64_t FloorToInt64(double x) {
  constexpr double kExact = 4503599627370496.0;  // 2^52
  if (x > -kExact && x < kExact) {
    const auto truncated = static_cast<int64_t>(x);
    return static_cast<double>(truncated) > x ? truncated - 1 : truncated;
  }
  return static_cast<int64_t>(std::floor(x));
}

inline int32_t RadiansToTrackUnits(double radians) {
  return static_cast<int32_t>(FloorToInt64(radians * kTrackUnitsPerRadian + 0.5));
}
// True when radians converts to a position unit without overflow (false for
// NaN and infinities): floor(v) lies in int32 exactly when v does in
// [-2^31, 2^31).
inline bool FitsTrackUnits(double radians) {
  const double v = radians * kTrackUnitsPerRadian + 0.5;
  return v >= -2147483648.0 && v < 2147483648.0;
}
inline double TrackUnitsToRadians(int32_t units) { return units * (1.0 / kTrackUnitsPerRadian); }

// Ticks from time a to time b, rounded to the nearest tick.
inline int64_t TicksBetween(double from, double to) { return FloorToInt64((to - from) * kTicksPerDay + 0.5); }

// Metres to the rounded decimetres tracks store.
inline int32_t MetresToDecimetres(double metres) {
  return static_cast<int32_t>(FloorToInt64(metres * 10.0 + 0.5));
}

}  // namespace vm
