/*
 * Measures between waypoint positions: distance along the great circle from latitude and longitude
 * only, straight-line distance between the two points in WGS84 Earth-centred coordinates with
 * height, the course from one point to another as an angle in a scene frame centred on the first,
 * and a longitude folded into [-pi, pi).
 */
#include "waypoints/geometry.h"

#include <cmath>
#include <numbers>

#include "vmlib/geodesy.h"

namespace vm {

double GreatCircleDistance(const WptPos3& a, const WptPos3& b) {
  const double p[2] = {a.latitude, a.longitude};
  const double q[2] = {b.latitude, b.longitude};
  return DistAlongGreatCircle(p, q);
}

double GlobalDistanceWgs84(const WptPos3& a, const WptPos3& b) {
  const GeodeticEllipsoid* wgs84 = nullptr;
  GeodeticsGetGlobals(nullptr, &wgs84, nullptr, nullptr, nullptr);
  // No ellipsoid from the geodesy globals means no conversion, so this throws.
  if (wgs84 == nullptr) throw CException("GlobalDistanceWgs84: the library is not initialised");
  const double geoA[3] = {a.latitude, a.longitude, a.height};
  const double geoB[3] = {b.latitude, b.longitude, b.height};
  double p[3];
  double q[3];
  GeoToGlobal3(p, geoA, wgs84);
  GeoToGlobal3(q, geoB, wgs84);
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                   (p[2] - q[2]) * (p[2] - q[2]));
}

double SceneCourse(const WptPos3& from, const WptPos3& to) {
  GeodeticRef scene{};
  const double origin[3] = {from.latitude, from.longitude, from.height};
  GeodeticRefInitScene(&scene, origin);
  const double other[3] = {to.latitude, to.longitude, to.height};
  double xyz[3];
  GeoWGS84ToScene3(xyz, other, &scene);
  return std::atan2(xyz[1], xyz[0]);
}

double NormaliseLongitude(double radians) {
  constexpr double kPi = std::numbers::pi;
  constexpr double kTurn = 2.0 * kPi;
  const auto inRange = [](double r) { return r >= -kPi && r < kPi; };
  if (inRange(radians)) return radians;
  // Folds by whole turns: 4.0 gives floor(7.14 / 6.28) = 1 turn, so 4.0 - 6.28 = -2.28.
  double r = radians - kTurn * std::floor((radians + kPi) / kTurn);
  if (r >= kPi) r -= kTurn;
  if (r < -kPi) r += kTurn;
  // Far from the range the product of the turns loses the precision the
  // difference needs (1e240 left 1e226); the remainder is exact there. A
  // longitude read back must not move again.
  if (!inRange(r) && std::isfinite(radians)) {
    r = std::fmod(radians, kTurn);
    if (r >= kPi) r -= kTurn;
    if (r < -kPi) r += kTurn;
    // Rounding can still leave exactly pi; it becomes -pi so the range stays half-open.
    if (r >= kPi) r = -kPi;
  }
  return r;
}

}  // namespace vm
