// References by GUID that a database reader records and EndLoading resolves
// once every database of the loading bracket is in the registries, so that a
// reference may point into another database of the same manager.
//
// Both ends are held by GUID (a route point by its route's GUID and its
// index): an object deleted before EndLoading is then simply not found.
#pragma once

#include <cstdint>
#include <memory>

#include "vmlib/guid.h"
#include "waypoints/store.h"

namespace vm {

// waypoint -> type: found, the waypoint gets the type; else it keeps the
// default type.
std::unique_ptr<PendingReference> MakeTypeReference(const GUID& waypoint, const GUID& type);
// group -> member: found, the waypoint joins the group (counted as a member);
// else skipped. A group's member GUIDs must be recorded once each.
std::unique_ptr<PendingReference> MakeMemberReference(const GUID& group, const GUID& member);
// route point -> waypoint: found, the point is attached and takes the
// waypoint's position (the route is marked for remeasuring); else the point
// keeps its stored position, detached.
std::unique_ptr<PendingReference> MakePointReference(const GUID& route, int32_t index,
                                                     const RoutePointImpl* point, const GUID& waypoint);

}  // namespace vm
