/*
 * Records a link between two objects by their GUIDs and applies it at Resolve, looking both ends
 * up in the manager's registries and acting only when both are found. The three kinds set a
 * waypoint's type, join a waypoint to a group, or attach a route point to a waypoint, and the
 * factory functions hand them out behind PendingReference. A missing end makes Resolve do nothing,
 * so a reference needs no cleanup when an object goes away first.
 */
#include "waypoints/pending_references.h"

#include "waypoints/guid_order.h"

namespace vm {
namespace {

// Binary search by GUID in a registry; null when the GUID is absent.
void* Lookup(const CPointerList& registry, const GUID& guid) {
  int32_t at = 0;
  return FindByGuid(registry, guid, &at) ? registry.Get(at) : nullptr;
}

class TypeReference final : public PendingReference {
public:
  TypeReference(const GUID& waypoint, const GUID& type) : waypoint_(waypoint), type_(type) {}
  void Resolve(ManagerImpl& manager) override {
    void* waypoint = Lookup(manager.waypointRegistry, waypoint_);
    void* type = Lookup(manager.typeRegistry, type_);
    // The type is set directly, with no read-only test and no modification time.
    if (waypoint != nullptr && type != nullptr) AsWaypoint(waypoint)->type = AsType(type);
  }

private:
  GUID waypoint_;
  GUID type_;
};

class MemberReference final : public PendingReference {
public:
  MemberReference(const GUID& group, const GUID& member) : group_(group), member_(member) {}
  void Resolve(ManagerImpl& manager) override {
    void* group = Lookup(manager.groupRegistry, group_);
    void* member = Lookup(manager.waypointRegistry, member_);
    if (group != nullptr && member != nullptr) AsGroup(group)->JoinLoaded(AsWaypoint(member));
  }

private:
  GUID group_;
  GUID member_;
};

class PointReference final : public PendingReference {
public:
  PointReference(const GUID& route, int32_t index, const RoutePointImpl* point, const GUID& waypoint)
      : route_(route), index_(index), point_(point), waypoint_(waypoint) {}
  void Resolve(ManagerImpl& manager) override {
    void* route = Lookup(manager.routeRegistry, route_);
    void* waypoint = Lookup(manager.waypointRegistry, waypoint_);
    if (route == nullptr || waypoint == nullptr) return;
    RouteImpl* r = AsRoute(route);
    // The point must still be the one recorded (the route may have changed
    // since it was read).
    if (index_ >= r->points.GetCount() || r->Point(index_) != point_) return;
    r->Point(index_)->AttachLoaded(AsWaypoint(waypoint));
    // kObjectScratch is the route's mark for remeasuring, since AttachLoaded leaves its distances
    // unchanged.
    r->objectFlags |= kObjectScratch;
  }

private:
  GUID route_;
  int32_t index_;
  const RoutePointImpl* point_;
  GUID waypoint_;
};

}  // namespace

std::unique_ptr<PendingReference> MakeTypeReference(const GUID& waypoint, const GUID& type) {
  return std::make_unique<TypeReference>(waypoint, type);
}

std::unique_ptr<PendingReference> MakeMemberReference(const GUID& group, const GUID& member) {
  return std::make_unique<MemberReference>(group, member);
}

std::unique_ptr<PendingReference> MakePointReference(const GUID& route, int32_t index,
                                                     const RoutePointImpl* point, const GUID& waypoint) {
  return std::make_unique<PointReference>(route, index, point, waypoint);
}

}  // namespace vm
