// Field-by-field comparison of two managers' contents, as the self-test and
// the file tests need it.
#pragma once

#include "vmlib/waypoints.h"

namespace vm {

// True when both registries hold the same objects index by index (registry
// order is GUID order): types, groups, waypoints and routes, each with its
// GUID, name, every field the database file stores (the times too, except
// for the built-in default type and ungrouped group, which no file holds),
// group members by GUID, a waypoint's type by GUID, links with LinkA and
// LinkB by index, and route points with their distances and the GUID of the
// waypoint attached. Not-a-number equals itself; colours compare as the file
// keeps them (black of any alpha is opaque black).
bool SameStoreContents(const CWaypointManager* a, const CWaypointManager* b);

}  // namespace vm
