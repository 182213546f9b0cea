// Waypoints: one per row of Waypoints, with its type, its position in WGS 84
// and its group.
#include <numbers>

#include "import_steps.h"
#include "source_index.h"
#include "step_progress.h"
#include "texts.h"

namespace conv {
bool ImportWaypoints(ImportContext& context) {
  const SourceTable* table = context.source.FindTable("Waypoints");
  if (table == nullptr) {
    StopStep(context, Text(TextId::TableNotOpened, {"waypoints"}));
    return false;
  }
  StepProgress progress(context.progress, context.events, table->rowCount());
  if (table->rowCount() == 0) return true;
  // The tables looked up are read only when a row asks.
  const DescriptionByKey types(LookupTable(context, "Waypoint types"), "Type");
  const DescriptionByKey groups(LookupTable(context, "Waypoint groups"), "Group");
  NameIndex<CWaypointGroup> groupsByName;

  for (size_t i = 0; i < table->rowCount(); ++i) {
    const SourceRow row(*table, i, "Waypoint");
    ++context.counts.waypointsRead;
    int32_t status = 0;

    const GeodeticDatum* datum = nullptr;
    try {
      datum =
          context.datums.DatumOfKey(row.Integer("Datum"), context.chosenDatum, row.TextUtf8("Description"));
    } catch (const DatumNotChosenError& e) {
      // The user can choose one and convert again, as after a missing route
      // waypoint. Asked before the waypoint is made, so that none is written
      // at a position of no known datum.
      StopStep(context, e.what());
      return false;
    }
    // The first type named as the row's type; none gives the default type.
    CWaypointType* type = context.types.Find(types.Find(row.Integer("Type")));
    const WptPos2 origin{0.0, 0.0};
    CWaypoint* waypoint = context.database.CreateWaypoint(&origin, type);
    if (waypoint == nullptr) throw std::bad_alloc();
    waypoint->SetName(OwnedStr(row.Text("Description")), &status);
    CheckValueStatus(status, row, "Description");
    waypoint->SetLatitude(row.Float("Latitude") * kRadiansPerDegree, &status);
    CheckStatus(status);
    waypoint->SetLongitude(row.Float("Longitude") * kRadiansPerDegree, &status);
    CheckStatus(status);

    const WptPos3 stored = *waypoint->GetPosition();
    double position[3] = {stored.latitude, stored.longitude, stored.height};
    TransformToWgs84(context.geodesy, datum, position);
    const WptPos2 wgs84{position[0], position[1]};
    waypoint->SetPosition(&wgs84, &status);
    CheckStatus(status);

    const std::string groupName = groups.Find(row.Integer("Group"));
    CWaypointGroup* group = groupsByName.Find(groupName);
    if (group == nullptr) {
      group = context.database.CreateGroup();
      if (group == nullptr) throw std::bad_alloc();
      group->SetName(OwnedStr(groupName), &status);
      CheckStatus(status);
      groupsByName.Add(group);
    }
    group->AddWaypoint(waypoint, &status);
    CheckStatus(status);

    context.waypoints.Add(waypoint);
    progress.RowDone();
  }
  return true;
}

}  // namespace conv
