/*
 * Reads the library's waypoint database and tracks and feeds them to a GpxWriter. Positions are
 * converted from radians, or from the tracks' integer units, to degrees. Code-page texts are
 * converted to UTF-8. Waypoints must be written before routes, and both before tracks, because
 * GpxWriter throws on any other order.
 */
#include "gpx_library.h"

#include <memory>
#include <new>
#include <numbers>
#include <string>
#include <string_view>

#include "code_page.h"

namespace conv {
namespace {

// Track positions are int32 units of 1/63781370 radian.
constexpr double kTrackUnitsPerRadian = 63781370.0;

struct ListDeleter {
  // Lets unique_ptr hand the group list back to the library's ObjectDelete instead of calling
  // delete.
  void operator()(CObject* list) const { ObjectDelete(list); }
};

std::string GroupNames(const CWaypoint& waypoint, CWaypointGroupList& groups, int codePage) {
  // GetGroups fills the list for this waypoint; one list, made by the caller, is reused for the
  // whole loop. Groups A and B give "A; B", and no groups give an empty type, which the writer
  // leaves out.
  waypoint.GetGroups(&groups);
  std::string names;
  for (int32_t i = 0; i < groups.GetCount(); ++i) {
    if (i > 0) names += "; ";
    names += LibraryTextToUtf8(groups.Get(i)->GetName(), codePage);
  }
  return names;
}

}  // namespace

std::string LibraryTextToUtf8(const Str* s, int codePage) {
  // A null object or a null text gives an empty string; exactly length bytes are taken, so no
  // terminator is needed.
  if (s == nullptr || s->text == nullptr) return {};
  return CodePageToUtf8(std::string_view(s->text, static_cast<size_t>(s->length)), codePage);
}

double DegreesFromRadians(double radians) { return radians * (180.0 / std::numbers::pi); }

void WriteGpxWaypoints(GpxWriter& writer, const CWaypointDatabase& database, int codePage) {
  std::unique_ptr<CWaypointGroupList, ListDeleter> groups(WaypointGroupListCreate());
  // A null list from the library is treated as running out of memory.
  if (!groups) throw std::bad_alloc();
  for (int32_t i = 0; i < database.GetWaypointCount(); ++i) {
    const CWaypoint& w = *database.GetWaypoint(i);
    GpxWaypoint out;
    out.latitude = DegreesFromRadians(w.GetLatitude());
    out.longitude = DegreesFromRadians(w.GetLongitude());
    out.name = LibraryTextToUtf8(w.GetName(), codePage);
    out.comment = LibraryTextToUtf8(w.GetComment(), codePage);
    // A waypoint without a type gets an empty symbol, and the writer then writes no sym element.
    if (const CWaypointType* type = w.GetType()) out.symbol = LibraryTextToUtf8(type->GetName(), codePage);
    out.type = GroupNames(w, *groups, codePage);
    writer.Waypoint(out);
  }
}

void WriteGpxRoutes(GpxWriter& writer, const CWaypointDatabase& database, int codePage) {
  for (int32_t i = 0; i < database.GetRouteCount(); ++i) {
    const CWaypointRoute& route = *database.GetRoute(i);
    writer.BeginRoute(LibraryTextToUtf8(route.GetName(), codePage));
    for (int32_t p = 0; p < route.GetPointCount(); ++p) {
      const CRoutePoint& point = *route.GetPoint(p);
      writer.RoutePoint(DegreesFromRadians(point.GetLatitude()), DegreesFromRadians(point.GetLongitude()),
                        LibraryTextToUtf8(point.GetName(), codePage));
    }
    writer.EndRoute();
  }
}

void WriteGpxTrack(GpxWriter& writer, CNavTrack& track, int codePage) {
  writer.BeginTrack(LibraryTextToUtf8(track.GetName(), codePage));
  const bool hasTimes = track.HasTimes();
  for (int32_t i = 0; i < track.GetPointCount(); ++i) {
    // A copy: the stored point is packed, its time not aligned for a double.
    const TrackPoint p = *track.GetPoint(i);
    const double time = p.time;
    // Example: a stored latitude of 63781370 units is 1 radian, about 57.3 degrees. A track
    // without times gives each point no time child.
    writer.TrackPoint(DegreesFromRadians(p.latitude / kTrackUnitsPerRadian),
                      DegreesFromRadians(p.longitude / kTrackUnitsPerRadian),
                      hasTimes ? std::optional<double>(time) : std::nullopt);
  }
  writer.EndTrack();
}

}  // namespace conv
