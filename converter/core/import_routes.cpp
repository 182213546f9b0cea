// Routes: rebuilt from [Route points], each point on the waypoint of its
// source waypoint's description, each route made on its first point.
#include "import_steps.h"
#include "source_index.h"
#include "step_progress.h"
#include "texts.h"

namespace conv {
namespace {

// Every route point's radius, in metres.
constexpr float kRoutePointRadius = 50.0f;

}  // namespace

bool ImportRoutes(ImportContext& context) {
  const SourceTable* table = context.source.FindTable("Route points");
  if (table == nullptr) {
    StopStep(context, Text(TextId::TableNotOpened, {"route points"}));
    return false;
  }
  StepProgress progress(context.progress, context.events, table->rowCount());
  // An empty table returns before Routes and Waypoints are looked up, so a file lacking those
  // tables still passes when it has no route points.
  if (table->rowCount() == 0) return true;
  const DescriptionByKey routes(LookupTable(context, "Routes"), "Route");
  const DescriptionByKey waypoints(LookupTable(context, "Waypoints"), "Waypoint");
  NameIndex<CWaypointRoute> routesByName;

  for (size_t i = 0; i < table->rowCount(); ++i) {
    const SourceRow row(*table, i, "Route");
    ++context.counts.routePointsRead;
    const int32_t routeKey = row.Integer("Route");
    const int32_t waypointKey = row.Integer("Waypoint");
    const std::string routeName = routes.Find(routeKey);

    // The waypoint is found by its description through the name index, so a duplicated name gives
    // the first waypoint made under it. When none is found, the step stops; routes already built
    // stay in the database.
    CWaypoint* waypoint = context.waypoints.Find(waypoints.Find(waypointKey));
    if (waypoint == nullptr) {
      StopStep(context, Text(TextId::RouteWaypointMissing,
                             {waypoints.FindUtf8(waypointKey), routes.FindUtf8(routeKey)}));
      return false;
    }
    int32_t status = 0;
    // Routes are matched by name, not key: two route keys with the same description become one
    // route, its points in table row order.
    CWaypointRoute* target = routesByName.Find(routeName);
    if (target == nullptr) {
      target = context.database.CreateRoute();
      // A null result from CreateRoute is taken as memory running out.
      if (target == nullptr) throw std::bad_alloc();
      target->SetName(OwnedStr(routeName), &status);
      CheckStatus(status);
      routesByName.Add(target);
    }
    target->AppendWaypoint(waypoint, kRoutePointRadius, &status);
    CheckStatus(status);
    progress.RowDone();
  }
  return true;
}

}  // namespace conv
