// CWaypointReader1_0_0_0: the older format, read only. After the magic and
// the version there are four sections, each an int32 count and that many
// records starting with the marker byte 0xAA:
//
//   types     0xAA, int32 number, string32 name, uint8, int32, double,
//             int32 width, int32 height, width x height x 4 pixel bytes
//             (skipped)
//   waypoints 0xAA, int32 record version (0 or 1), int32 number, double
//             latitude, double longitude (radians), string32 name, uint8,
//             int32 flags (1 = deleted), double day count, int32 (>= -1);
//             version 1 adds int32, string32, int32, int32, string32
//             comment, int32 link count (0..255) and two string32 per link
//   groups    0xAA, int32 number, string32 name, uint8, int32, double,
//             int32 member count, 4 bytes per member (skipped)
//   routes    0xAA, int32 number, string32 name, uint8, int32, double day
//             count, int32 point count; per point int32 waypoint record
//             index w (-1 <= w < waypoint records); w = -1: double
//             latitude, double longitude, double radius, string32 name;
//             otherwise double radius, string32 name
#include <cmath>
#include <limits>
#include <vector>

#include "platform/guid.h"
#include "waypoints/file_format.h"
#include "waypoints/file_reader.h"
#include "waypoints/record_input.h"
#include "waypoints/text.h"

namespace vm {
namespace {

constexpr char kDuplicateWaypoint[] = "CWaypointReader1_0_0_0::Read: duplicate waypoint GUID";
constexpr char kDuplicateRoute[] = "CWaypointReader1_0_0_0::Read: duplicate route GUID";

// Least bytes of a record of each section, the marker included.
constexpr int32_t kOldTypeMinBytes = 1 + 4 + 4 + 1 + 4 + 8 + 4 + 4;
constexpr int32_t kOldWaypointMinBytes = 1 + 4 + 4 + 8 + 8 + 4 + 1 + 4 + 8 + 4;
constexpr int32_t kOldGroupMinBytes = 1 + 4 + 4 + 1 + 4 + 8 + 4;
constexpr int32_t kOldRouteMinBytes = 1 + 4 + 4 + 1 + 4 + 8 + 4;
constexpr int32_t kOldPointMinBytes = 4 + 8 + 4;
constexpr int32_t kOldLinkMinBytes = 8;
constexpr int32_t kOldTableMax = 0xFFFF;
constexpr uint8_t kOldDatabaseFlags = kFileFlagExportable | kFileFlagExportMark;

// A radius stored as double, as the float the store keeps: values beyond the
// float range become infinite rather than undefined.
float NarrowRadius(double radius) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (radius > kMax) return std::numeric_limits<float>::infinity();
  if (radius < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(radius);
}

GUID FreshGuid() {
  GUID id;
  NewGuid(&id);
  return id;
}

// One waypoint record as the routes refer to it.
struct OldRecord {
  WptPos3 position;
  WaypointImpl* waypoint;  // null for a deleted record
};

class Reader {
public:
  Reader(DatabaseImpl& db, CStream* stream, ErrorStatus status)
      : db_(db), manager_(*db.manager), in_(stream, status) {}

  void Run(CProgress* progress) {
    if (!SkipTypes()) return;
    Report(progress, 0.1);
    if (!ReadWaypoints()) return;
    Report(progress, 0.6);
    if (!SkipGroups()) return;
    Report(progress, 0.7);
    if (!ReadRoutes()) return;
    Report(progress, 1.0);
  }

private:
  static void Report(CProgress* progress, double fraction) {
    if (progress != nullptr) progress->Report(fraction);
  }

  // The section's count, refused outside 0..max and beyond the bytes left.
  int32_t Count(int32_t max, int32_t minBytes) {
    const int32_t count = in_.I32();
    if (!in_.Check(count >= 0 && count <= max) || !in_.Fits(count, minBytes)) return -1;
    return count;
  }

  bool RecordStart() {
    in_.Check(in_.U8() == kOldRecordMarker);
    in_.Check(in_.I32() >= 0);  // the record's number
    return in_.ok();
  }

  bool SkipTypes() {
    const int32_t count = Count(kOldTableMax, kOldTypeMinBytes);
    for (int32_t i = 0; i < count && in_.ok(); ++i) {
      if (!RecordStart()) return false;
      in_.Text32();
      in_.Skip(1 + 4 + 8);
      const int32_t width = in_.I32();
      const int32_t height = in_.I32();
      // Two int32 sides: their product fits 64 bits, four times it may not.
      const int64_t pixels = int64_t{width} * height;
      if (!in_.Check(width >= 0 && height >= 0 && pixels <= in_.Remaining() / 4)) return false;
      in_.Skip(pixels * 4);
    }
    return in_.ok();
  }

  bool ReadWaypoints() {
    const int32_t count = Count(kMaxFileWaypoints, kOldWaypointMinBytes);
    if (count < 0) return false;
    records_.reserve(static_cast<size_t>(count));
    SectionBracket<WaypointImpl> section(db_.waypoints, count);
    for (int32_t i = 0; i < count; ++i)
      if (!ReadWaypoint(section)) return false;
    section.End(kDuplicateWaypoint);
    return true;
  }

  bool ReadWaypoint(SectionBracket<WaypointImpl>& section) {
    if (in_.U8() != kOldRecordMarker) return in_.Fail(kStatusFormat);
    const int32_t recordVersion = in_.I32();
    in_.Check(recordVersion == 0 || recordVersion == 1);
    in_.Check(in_.I32() >= 0);  // number
    const WptPos3 position{in_.F64(), in_.F64(), 0.0};
    const std::string name = in_.Text32();
    in_.U8();
    const int32_t flags = in_.I32();
    const double days = in_.F64();
    in_.Check(in_.I32() >= -1);
    std::string comment;
    std::vector<std::pair<std::string, std::string>> links;
    if (recordVersion == 1) {
      in_.I32();
      in_.Text32();
      in_.I32();
      in_.I32();
      comment = in_.Text32();
      const int32_t linkCount = in_.I32();
      if (!in_.Check(linkCount >= 0 && linkCount <= kMaxFileLinks) || !in_.Fits(linkCount, kOldLinkMinBytes))
        return false;
      for (int32_t i = 0; i < linkCount && in_.ok(); ++i) {
        std::string text1 = in_.Text32();
        links.emplace_back(std::move(text1), in_.Text32());
      }
    }
    if (!in_.ok()) return false;
    if (flags & kOldWaypointDeleted) {
      records_.push_back({position, nullptr});
      return true;
    }
    auto* waypoint = new WaypointImpl(&manager_, &db_, FreshGuid(), position, nullptr);
    section.Append(waypoint);
    AssignText(waypoint->name, name);
    if (!comment.empty()) waypoint->comment = StrNew(comment);
    for (const auto& [text1, text2] : links) waypoint->AppendLoadedLink(text1, text2);
    waypoint->created = waypoint->modified = StampFromDays(days);
    records_.push_back({waypoint->position, waypoint});
    return true;
  }

  bool SkipGroups() {
    const int32_t count = Count(kOldTableMax, kOldGroupMinBytes);
    for (int32_t i = 0; i < count && in_.ok(); ++i) {
      if (!RecordStart()) return false;
      in_.Text32();
      in_.Skip(1 + 4 + 8);
      const int32_t members = in_.I32();
      if (!in_.Check(members >= 0 && members <= kMaxFileWaypoints)) return false;
      in_.Skip(int64_t{members} * 4);
    }
    return in_.ok();
  }

  bool ReadRoutes() {
    const int32_t count = Count(kOldTableMax, kOldRouteMinBytes);
    if (count < 0) return false;
    SectionBracket<RouteImpl> section(db_.routes, count);
    for (int32_t i = 0; i < count; ++i)
      if (!ReadRoute(section)) return false;
    section.End(kDuplicateRoute);
    return true;
  }

  bool ReadRoute(SectionBracket<RouteImpl>& section) {
    if (!RecordStart()) return false;
    const std::string name = in_.Text32();
    in_.U8();
    in_.I32();
    const double days = in_.F64();
    const int32_t pointCount = Count(kMaxFileObjects, kOldPointMinBytes);
    if (pointCount < 0) return false;

    auto* route = new RouteImpl(&manager_, &db_, FreshGuid());
    section.Append(route);
    AssignText(route->name, name);
    route->created = route->modified = StampFromDays(days);
    route->points.SetCapacity(pointCount);
    const auto records = static_cast<int32_t>(records_.size());
    for (int32_t i = 0; i < pointCount; ++i) {
      const int32_t w = in_.I32();
      if (!in_.Check(w >= -1 && w < records)) return false;
      WptPos3 at{};
      if (w == -1) {
        at.latitude = in_.F64();
        at.longitude = in_.F64();
      } else {
        at = records_[static_cast<size_t>(w)].position;
      }
      const float radius = NarrowRadius(in_.F64());
      const std::string ownName = in_.Text32();
      if (!in_.ok()) return false;
      RoutePointImpl* point = route->AppendLoadedPoint(at, radius, ownName);
      if (w >= 0 && records_[static_cast<size_t>(w)].waypoint != nullptr)
        point->AttachLoaded(records_[static_cast<size_t>(w)].waypoint);
    }
    route->RemeasureAll();
    return true;
  }

  DatabaseImpl& db_;
  ManagerImpl& manager_;
  RecordInput in_;
  std::vector<OldRecord> records_;
};

}  // namespace

void CWaypointReader1_0_0_0::Read(CStream* stream, DatabaseHeader* header, PendingReferences*,
                                  CProgress* progress, ErrorStatus status) {
  header->guid = FreshGuid();
  header->version = 0;
  header->timeStamp = 0;
  header->name.clear();
  header->flags = kOldDatabaseFlags;
  Reader(db_, stream, status).Run(progress);
}

}  // namespace vm
