#include "nav/track_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/str_internal.h"
#include "nav/track_units.h"
#include "vmlib/errors.h"
#include "vmlib/geodesy.h"

namespace vm::trackfile {
namespace {

constexpr int32_t kFormatError = 0x1001F;
constexpr uint16_t kTimeEscape = 0xFFFF;
constexpr int16_t kPositionEscape = 0x7FFF;
constexpr uint16_t kDistanceEscape = 0xFFFF;
constexpr int32_t kPositionDeltaLimit = 32766;
// Records are decoded from and encoded into memory a piece at a time and
// passed to the stream in these sizes, not one small read or write each.
constexpr int64_t kReadPiece = 256 * 1024;
constexpr int32_t kWriteBatch = 64 * 1024;

bool Fail(ErrorStatus err, int32_t code) {
  *err = code;
  return false;
}

// The file's name without folder and extension; "/", "\" and ":" all end a
// folder so names made on either system read alike.
std::string FileStem(std::string_view path) {
  const size_t slash = path.find_last_of("/\\:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

void PutLE(uint8_t*& p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
}

// The parts of a record (cur against prev): the time step in ticks, then the
// position and the distance.
inline void PutTime(uint8_t*& p, const TrackPoint& prev, const TrackPoint& cur, int64_t ticks) {
  if (ticks >= 0 && ticks < kTimeEscape) {
    PutLE(p, static_cast<uint64_t>(ticks), 2);
  } else {
    // A step backwards in time (only from old files out of order) keeps the
    // point's own time, so the file reads back as the track was.
    const double time = ticks < 0 ? cur.time : prev.time + static_cast<double>(ticks) / kTicksPerDay;
    uint64_t raw;
    std::memcpy(&raw, &time, sizeof raw);
    PutLE(p, kTimeEscape, 2);
    PutLE(p, raw, 8);
  }
}

inline bool InPositionDelta(int64_t d) { return d >= -kPositionDeltaLimit && d <= kPositionDeltaLimit; }

inline void PutMotion(uint8_t*& p, const TrackPoint& prev, const TrackPoint& cur) {
  const int64_t dlat = static_cast<int64_t>(cur.latitude) - prev.latitude;
  const int64_t dlon = static_cast<int64_t>(cur.longitude) - prev.longitude;
  if (InPositionDelta(dlat) && InPositionDelta(dlon)) {
    PutLE(p, static_cast<uint16_t>(static_cast<int16_t>(dlat)), 2);
    PutLE(p, static_cast<uint16_t>(static_cast<int16_t>(dlon)), 2);
  } else {
    PutLE(p, static_cast<uint16_t>(kPositionEscape), 2);
    PutLE(p, static_cast<uint32_t>(cur.latitude), 4);
    PutLE(p, static_cast<uint32_t>(cur.longitude), 4);
  }
  const uint32_t dd = static_cast<uint32_t>(cur.distance) - static_cast<uint32_t>(prev.distance);
  if (dd < kDistanceEscape) {
    PutLE(p, dd, 2);
  } else {
    PutLE(p, kDistanceEscape, 2);
    PutLE(p, static_cast<uint32_t>(cur.distance), 4);
  }
}

uint64_t LoadLE(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

// Decodes the record at p (the bytes up to end) of the point after prev into
// *n; returns the byte after the record, or null when it runs past end. With
// kChecked false the caller knows that a record of the longest kind fits.
template <bool kChecked>
const uint8_t* DecodeRecord(const uint8_t* p, const uint8_t* end, bool hasTimes, const TrackPoint& prev,
                            TrackPoint* n) {
  const auto fits = [&](int bytes) { return !kChecked || end - p >= bytes; };
  *n = prev;
  if (hasTimes) {
    if (!fits(2)) return nullptr;
    const auto ticks = static_cast<uint16_t>(LoadLE(p, 2));
    p += 2;
    if (ticks == kTimeEscape) {
      if (!fits(8)) return nullptr;
      const uint64_t raw = LoadLE(p, 8);
      std::memcpy(&n->time, &raw, sizeof(double));
      p += 8;
    } else {
      n->time = prev.time + ticks / kTicksPerDay;
    }
  }
  if (!fits(2)) return nullptr;
  const auto dlat = static_cast<int16_t>(LoadLE(p, 2));
  p += 2;
  if (dlat == kPositionEscape) {
    if (!fits(8)) return nullptr;
    n->latitude = static_cast<int32_t>(LoadLE(p, 4));
    n->longitude = static_cast<int32_t>(LoadLE(p + 4, 4));
    p += 8;
  } else {
    if (!fits(2)) return nullptr;
    const auto dlon = static_cast<int16_t>(LoadLE(p, 2));
    p += 2;
    n->latitude = static_cast<int32_t>(static_cast<int64_t>(prev.latitude) + dlat);
    n->longitude = static_cast<int32_t>(static_cast<int64_t>(prev.longitude) + dlon);
  }
  if (!fits(2)) return nullptr;
  const auto dd = static_cast<uint16_t>(LoadLE(p, 2));
  p += 2;
  if (dd == kDistanceEscape) {
    if (!fits(4)) return nullptr;
    n->distance = static_cast<int32_t>(LoadLE(p, 4));
    p += 4;
  } else {
    n->distance = static_cast<int32_t>(static_cast<uint32_t>(prev.distance) + dd);
  }
  return p;
}

// The trailer: 1.2 stores time, distance, count; 1.1 distance, time, count.
bool ReadTrailer(CStream* s, bool distanceFirst, Summary* out, ErrorStatus err) {
  int64_t at = s->GetSize() - kTrailerSize;
  if (at < s->GetPosition()) return Fail(err, kFormatError);
  if (s->SeekTo(at, err) < 0 || *err != 0) return false;
  double time;
  int32_t distance, count;
  const bool ok = distanceFirst ? StreamReadInt32(s, &distance, err) && StreamReadDouble(s, &time, err)
                                : StreamReadDouble(s, &time, err) && StreamReadInt32(s, &distance, err);
  if (!ok || !StreamReadInt32(s, &count, err)) return false;
  out->lastTime = time;
  out->distance = distance;
  out->count = count;
  return true;
}

bool ReadSummaryUnchecked(CStream* s, std::string_view path, Summary* out, ErrorStatus err) {
  if (!StreamCheckMagic(s, kMagic, sizeof kMagic, err)) return false;
  uint32_t version;
  if (!StreamReadUInt32(s, &version, err)) return false;
  if (version > kVersion1_2) return Fail(err, 0x10022);
  if (version != kVersion1_2 && version != kVersion1_1 && version != kVersion1_0_1 &&
      version != kVersion1_0_0)
    return Fail(err, 0x10021);
  out->version = version;

  if (version == kVersion1_2) {
    uint8_t hasTimes;
    if (!StreamReadString8(s, &out->name, err) || !StreamReadUInt8(s, &hasTimes, err)) return false;
    out->hasTimes = hasTimes != 0;
    out->dataStart = s->GetPosition();
    if (out->hasTimes && !StreamReadDouble(s, &out->firstTime, err)) return false;
    if (!ReadTrailer(s, false, out, err)) return false;
    if (out->distance < 0 || out->count <= 1) return Fail(err, kFormatError);
  } else if (version == kVersion1_1) {
    if (!StreamReadString32(s, &out->name, err)) return false;
    out->hasTimes = true;
    out->dataStart = s->GetPosition();
    if (!StreamReadDouble(s, &out->firstTime, err)) return false;
    if (!ReadTrailer(s, true, out, err)) return false;
    if (out->count < 2) return Fail(err, kFormatError);
  } else {
    if (version == kVersion1_0_1 && !StreamReadString32(s, &out->name, err)) return false;
    out->hasTimes = true;
    out->dataStart = s->GetPosition();
    const int64_t bytes = s->GetSize() - out->dataStart;
    if (bytes % kOldRecordSize != 0 || bytes < 2 * kOldRecordSize) return Fail(err, kFormatError);
    if (bytes / kOldRecordSize > std::numeric_limits<int32_t>::max()) return Fail(err, kFormatError);
    out->count = static_cast<int32_t>(bytes / kOldRecordSize);
    if (!StreamReadDouble(s, &out->firstTime, err)) return false;
    if (s->SeekTo(s->GetSize() - kOldRecordSize, err) < 0 || *err != 0) return false;
    if (!StreamReadDouble(s, &out->lastTime, err)) return false;
    if (version == kVersion1_0_0) out->name = FileStem(path);
  }
  *err = 0;
  return true;
}

// The points decoded so far: the array's room, filled from count on, and
// the last record's point.
struct Decoded {
  TrackPoint* points;
  int32_t count;
  TrackPoint prev;
};

// Takes the point of a record into the array: a repeated point replaces its
// predecessor instead of standing twice.
inline void Take(Decoded* d, const TrackPoint& n, bool hasTimes) {
  const TrackPoint& prev = d->prev;
  const bool timeDiffers = !hasTimes || n.time != prev.time;
  const bool distanceDiffers = n.distance != prev.distance;
  const bool positionDiffers = n.latitude != prev.latitude || n.longitude != prev.longitude;
  if (timeDiffers && distanceDiffers && positionDiffers) ++d->count;
  d->points[d->count - 1] = n;
  d->prev = n;
}

// Decodes the common records of a timed track (no field escaped) from p on,
// up to *left of them that start at or before last (each of those fits
// whole); returns where it stopped, at the first record of another kind. No
// call is made in the loop, so the last point stays in registers: its time is
// the chain from one record to the next.
const uint8_t* DecodeCommonRun(const uint8_t* p, const uint8_t* last, int32_t* left, Decoded* out) {
  TrackPoint* const points = out->points;
  int32_t count = out->count;
  double time = out->prev.time;
  int32_t latitude = out->prev.latitude, longitude = out->prev.longitude, distance = out->prev.distance;
  int32_t n = *left;
  for (; n > 0 && p <= last; --n) {
    const uint64_t common = LoadLE(p, 8);
    const auto ticks = static_cast<uint16_t>(common);
    const auto dlat = static_cast<int16_t>(common >> 16);
    const auto dd = static_cast<uint16_t>(common >> 48);
    if (ticks == kTimeEscape || dlat == kPositionEscape || dd == kDistanceEscape) break;
    // As DecodeRecord reads the record.
    const double t = time + ticks / kTicksPerDay;
    const auto lat = static_cast<int32_t>(static_cast<int64_t>(latitude) + dlat);
    const auto lon =
        static_cast<int32_t>(static_cast<int64_t>(longitude) + static_cast<int16_t>(common >> 32));
    const auto dist = static_cast<int32_t>(static_cast<uint32_t>(distance) + dd);
    p += 8;
    // As Take: a repeated point replaces its predecessor.
    if (t != time && dist != distance && (lat != latitude || lon != longitude)) ++count;
    points[count - 1] = TrackPoint{t, lat, lon, dist};
    time = t;
    latitude = lat;
    longitude = lon;
    distance = dist;
  }
  out->count = count;
  out->prev = TrackPoint{time, latitude, longitude, distance};
  *left = n;
  return p;
}

// Decodes up to *left records from p on that start at or before last (each
// of those fits whole); returns where it stopped.
template <bool kHasTimes>
const uint8_t* DecodeRun(const uint8_t* p, const uint8_t* last, int32_t* left, Decoded* out) {
  while (*left > 0 && p <= last) {
    if (kHasTimes) {
      p = DecodeCommonRun(p, last, left, out);
      if (*left == 0 || p > last) break;
    }
    TrackPoint next;
    p = DecodeRecord<false>(p, nullptr, kHasTimes, out->prev, &next);
    Take(out, next, kHasTimes);
    --*left;
  }
  return p;
}

// Decodes the delta-encoded records of 1.1 and 1.2 files. The records are
// read a piece at a time into one buffer, a record cut by the end of a piece
// carried over to the next.
bool ReadDeltaPoints(CStream* s, const Summary& summary, TrackPointArray* out, ErrorStatus err) {
  if (s->SeekTo(summary.dataStart, err) < 0 || *err != 0) return false;
  TrackPoint first{0, 0, 0, 0};
  if (summary.hasTimes && !StreamReadDouble(s, &first.time, err)) return false;
  if (!StreamReadInt32(s, &first.latitude, err) || !StreamReadInt32(s, &first.longitude, err)) return false;
  out->Append(first);

  const int64_t recordBytes = s->GetSize() - kTrailerSize - s->GetPosition();
  // Every record is at least 6 bytes: a count the records cannot hold is a
  // damaged file, refused before anything is allocated for it.
  const int64_t minRecord = summary.hasTimes ? 8 : 6;
  if (recordBytes < 0 || recordBytes > std::numeric_limits<int32_t>::max() ||
      (summary.count - 1) > recordBytes / minRecord)
    return Fail(err, kFormatError);
  out->EnsureCapacity(summary.count);
  // Every record adds at most one point: the points go straight into the
  // array's room, the count is set once.
  Decoded decoded{out->Data(), out->Count(), first};

  const auto piece = static_cast<int32_t>(std::min<int64_t>(recordBytes, kReadPiece));
  const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(std::max(piece, 1)));
  int64_t unread = recordBytes;
  const uint8_t* p = buffer.get();
  const uint8_t* end = p;
  int32_t left = summary.count - 1;
  while (left > 0) {
    if (end - p < kMaxRecordSize && unread > 0) {
      const auto carried = static_cast<int32_t>(end - p);
      std::memmove(buffer.get(), p, static_cast<size_t>(carried));
      const auto more = static_cast<int32_t>(std::min<int64_t>(piece - carried, unread));
      if (!StreamReadBytes(s, buffer.get() + carried, more, err)) {
        // The records are read whole or not at all: nothing beyond the first point.
        out->SetCount(1);
        return false;
      }
      unread -= more;
      p = buffer.get();
      end = p + carried + more;
    }
    if (end - p >= kMaxRecordSize) {
      const uint8_t* last = end - kMaxRecordSize;
      p = summary.hasTimes ? DecodeRun<true>(p, last, &left, &decoded)
                           : DecodeRun<false>(p, last, &left, &decoded);
      continue;
    }
    // The last bytes of the records: each field checked against their end.
    TrackPoint next;
    p = DecodeRecord<true>(p, end, summary.hasTimes, decoded.prev, &next);
    if (p == nullptr) {
      out->SetCount(decoded.count);
      return Fail(err, 0x10009);
    }
    Take(&decoded, next, summary.hasTimes);
    --left;
  }
  out->SetCount(decoded.count);
  *err = 0;
  return true;
}

bool ReadOldPoints(CStream* s, const Summary& summary, TrackPointArray* out, ErrorStatus err) {
  if (s->SeekTo(summary.dataStart, err) < 0 || *err != 0) return false;
  out->EnsureCapacity(out->Count() + summary.count);
  for (int32_t i = 0; i < summary.count; ++i) {
    uint8_t rec[kOldRecordSize];
    if (!StreamReadBytes(s, rec, kOldRecordSize, err)) return false;
    TrackPoint p{};
    std::memcpy(&p.time, rec, sizeof(double));
    const double latitude = ExtendedToDouble(rec + 8), longitude = ExtendedToDouble(rec + 18);
    // A position the track units cannot hold (or no number at all) is damage.
    if (!FitsTrackUnits(latitude) || !FitsTrackUnits(longitude)) return Fail(err, kFormatError);
    p.latitude = RadiansToTrackUnits(latitude);
    p.longitude = RadiansToTrackUnits(longitude);
    // Distances wrap as the delta records store them.
    p.distance = out->Count() == 0
                     ? 0
                     : static_cast<int32_t>(static_cast<uint32_t>(out->Back().distance) +
                                            static_cast<uint32_t>(StepDecimetres(out->Back(), p)));
    out->Append(p);
  }
  *err = 0;
  return true;
}

}  // namespace

int32_t StepDecimetres(const TrackPoint& a, const TrackPoint& b) {
  const double pa[2] = {TrackUnitsToRadians(a.latitude), TrackUnitsToRadians(a.longitude)};
  const double pb[2] = {TrackUnitsToRadians(b.latitude), TrackUnitsToRadians(b.longitude)};
  return MetresToDecimetres(DistAlongGreatCircle(pa, pb));
}

bool ReadSummary(CStream* s, std::string_view path, Summary* out, ErrorStatus err) {
  try {
    return ReadSummaryUnchecked(s, path, out, err);
  } catch (...) {
    return Fail(err, 0x1);
  }
}

bool ReadPoints(CStream* s, const Summary& summary, TrackPointArray* out, ErrorStatus err) {
  try {
    if (summary.version == kVersion1_2 || summary.version == kVersion1_1)
      return ReadDeltaPoints(s, summary, out, err);
    return ReadOldPoints(s, summary, out, err);
  } catch (...) {
    return Fail(err, 0x1);
  }
}

int64_t RecordTicks(const TrackPoint& prev, const TrackPoint& cur) {
  return TicksBetween(prev.time, cur.time);
}

int32_t EncodeRecord(uint8_t* out, const TrackPoint& prev, const TrackPoint& cur, bool hasTimes,
                     int64_t ticks) {
  uint8_t* p = out;
  if (hasTimes) PutTime(p, prev, cur, ticks);
  PutMotion(p, prev, cur);
  return static_cast<int32_t>(p - out);
}

bool WriteHeader(CStream* s, std::string_view name, bool hasTimes, const TrackPoint& first, ErrorStatus err) {
  return StreamWriteBytes(s, kMagic, sizeof kMagic, err) && StreamWriteUInt32(s, kVersion1_2, err) &&
         StreamWriteString8(s, name, err) && StreamWriteUInt8(s, hasTimes ? 1 : 0, err) &&
         (!hasTimes || StreamWriteDouble(s, first.time, err)) && StreamWriteInt32(s, first.latitude, err) &&
         StreamWriteInt32(s, first.longitude, err);
}

int32_t EncodeTrailer(uint8_t* out, const TrackPoint& last, int32_t count) {
  uint64_t time;
  std::memcpy(&time, &last.time, sizeof time);
  uint8_t* p = out;
  PutLE(p, time, 8);
  PutLE(p, static_cast<uint32_t>(last.distance), 4);
  PutLE(p, static_cast<uint32_t>(count), 4);
  return kTrailerSize;
}

bool WriteRecords(CStream* s, const TrackPoint* points, int32_t count, bool hasTimes, int32_t* lastSize,
                  ErrorStatus err) {
  *err = 0;
  *lastSize = 0;
  if (count < 2) return true;
  const auto batch = std::make_unique_for_overwrite<uint8_t[]>(kWriteBatch);
  uint8_t* const full = batch.get() + kWriteBatch - kMaxRecordSize;
  uint8_t* p = batch.get();
  uint8_t* record = p;
  for (int32_t i = 1; i < count; ++i) {
    if (p > full) {
      if (!StreamWriteBytes(s, batch.get(), static_cast<int32_t>(p - batch.get()), err)) return false;
      p = batch.get();
    }
    record = p;
    const TrackPoint& prev = points[i - 1];
    const TrackPoint& cur = points[i];
    if (hasTimes) {
      // RecordTicks: for a step of 0 to 65534 ticks the rounding down is a
      // truncation, and only other steps take the general rounding.
      const double ticks = (cur.time - prev.time) * kTicksPerDay + 0.5;
      const int64_t dlat = static_cast<int64_t>(cur.latitude) - prev.latitude;
      const int64_t dlon = static_cast<int64_t>(cur.longitude) - prev.longitude;
      const uint32_t dd = static_cast<uint32_t>(cur.distance) - static_cast<uint32_t>(prev.distance);
      if (ticks >= 0 && ticks < kTimeEscape && InPositionDelta(dlat) && InPositionDelta(dlon) &&
          dd < kDistanceEscape) {
        // The common record, PutTime and PutMotion without their escapes.
        PutLE(p,
              static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int32_t>(ticks))) |
                  static_cast<uint64_t>(static_cast<uint16_t>(dlat)) << 16 |
                  static_cast<uint64_t>(static_cast<uint16_t>(dlon)) << 32 | static_cast<uint64_t>(dd) << 48,
              8);
        continue;
      }
      PutTime(p, prev, cur,
              ticks >= 0 && ticks < kTimeEscape ? static_cast<int64_t>(ticks) : FloorToInt64(ticks));
    }
    PutMotion(p, prev, cur);
  }
  *lastSize = static_cast<int32_t>(p - record);
  return StreamWriteBytes(s, batch.get(), static_cast<int32_t>(p - batch.get()), err);
}

bool WriteLastRecord(CStream* s, const TrackPoint& prev, const TrackPoint& last, bool hasTimes, int64_t ticks,
                     int32_t count, int32_t* size, ErrorStatus err) {
  uint8_t bytes[kMaxRecordSize + kTrailerSize];
  *size = EncodeRecord(bytes, prev, last, hasTimes, ticks);
  const int32_t trailer = EncodeTrailer(bytes + *size, last, count);
  return StreamWriteBytes(s, bytes, *size + trailer, err);
}

bool WriteTrailer(CStream* s, const TrackPoint& last, int32_t count, ErrorStatus err) {
  uint8_t bytes[kTrailerSize];
  return StreamWriteBytes(s, bytes, EncodeTrailer(bytes, last, count), err);
}

}  // namespace vm::trackfile
