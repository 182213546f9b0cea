// a4db list --details: every type, group, waypoint and route of the embedded
// database, each list sorted by its lines so that the listing does not
// depend on the database's GUID order.
#pragma once

#include <ostream>

#include "vmlib/waypoints.h"

namespace a4db {

// Texts are converted from codePage to UTF-8; positions in degrees (WGS 84),
// route lengths in km.
void PrintDatabaseDetails(std::ostream& out, const CWaypointDatabase& db, int codePage);

}  // namespace a4db
