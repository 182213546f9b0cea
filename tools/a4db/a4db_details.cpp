/*
 * Prints every type, group, waypoint and route of an opened waypoint database, one formatted line
 * per item, with each section sorted. Names are converted from the given code page to UTF-8,
 * positions from radians to degrees with a hemisphere letter, and route lengths from metres to
 * kilometres. A map from each waypoint to its group's name is filled while groups are listed, and
 * it supplies the group column of the waypoint lines.
 */
#include "a4db_details.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gpx_library.h"

namespace a4db {
namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// Formats into a 256-byte buffer; snprintf cuts a longer result to fit rather than writing past
// it.
std::string Printf(const char* format, auto... values) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

std::string Position(double latitude, double longitude) {
  // Example: a latitude of -0.5 rad becomes about -28.64789 degrees, printed as " 28.64789° S".
  const double lat = latitude * kDegreesPerRadian, lon = longitude * kDegreesPerRadian;
  return Printf("%9.5f° %c %10.5f° %c", std::fabs(lat), lat < 0 ? 'S' : 'N', std::fabs(lon),
                lon < 0 ? 'W' : 'E');
}

void PrintSorted(std::ostream& out, const char* heading, std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  out << "  " << heading << ":\n";
  for (const std::string& line : lines) out << "    " << line << '\n';
}

}  // namespace

void PrintDatabaseDetails(std::ostream& out, const CWaypointDatabase& db, int codePage) {
  const auto text = [codePage](const Str* s) { return conv::LibraryTextToUtf8(s, codePage); };
  out << "  name \"" << text(db.GetName()) << "\"\n";

  std::vector<std::string> lines;
  for (int32_t i = 0; i < db.GetTypeCount(); ++i) {
    const CWaypointType* t = db.GetType(i);
    lines.push_back(Printf("%-24s icon %dx%d", text(t->GetName()).c_str(), t->GetIcon()->GetWidth(),
                           t->GetIcon()->GetHeight()));
  }
  PrintSorted(out, "types", std::move(lines));

  // A waypoint in no group gets an empty string from operator[] below; one in several groups shows
  // the group listed last.
  std::map<const CWaypoint*, std::string> groupOf;
  lines.clear();
  for (int32_t i = 0; i < db.GetGroupCount(); ++i) {
    const CWaypointGroup* g = db.GetGroup(i);
    lines.push_back(Printf("%-24s %d waypoints", text(g->GetName()).c_str(), g->GetWaypointCount()));
    for (int32_t m = 0; m < g->GetWaypointCount(); ++m) groupOf[g->GetWaypoint(m)] = text(g->GetName());
  }
  PrintSorted(out, "groups", std::move(lines));

  lines.clear();
  for (int32_t i = 0; i < db.GetWaypointCount(); ++i) {
    const CWaypoint* w = db.GetWaypoint(i);
    lines.push_back(Printf("%-24s %s  %-12s %s", text(w->GetName()).c_str(),
                           Position(w->GetLatitude(), w->GetLongitude()).c_str(),
                           text(w->GetType()->GetName()).c_str(), groupOf[w].c_str()));
  }
  PrintSorted(out, "waypoints (WGS 84; type, group)", std::move(lines));

  lines.clear();
  for (int32_t i = 0; i < db.GetRouteCount(); ++i) {
    const CWaypointRoute* r = db.GetRoute(i);
    std::string points;
    for (int32_t p = 0; p < r->GetPointCount(); ++p)
      points += (p == 0 ? "" : ", ") + text(r->GetPoint(p)->GetName());
    // The length in metres is divided by 1000, so 12345 m prints as "12.3 km".
    lines.push_back(Printf("%-24s %d points, %.1f km: ", text(r->GetName()).c_str(), r->GetPointCount(),
                           r->GetLength() / 1000.0) +
                    points);
  }
  PrintSorted(out, "routes", std::move(lines));
}

}  // namespace a4db
