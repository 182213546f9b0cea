// CWaypointGroup: a named set of waypoints, and the ungrouped group that holds
// every waypoint no ordinary group holds.
#include "waypoints/guid_order.h"
#include "waypoints/store.h"

namespace vm {

// Members stay sorted by GUID and unique, which Holds and FindWaypoint rely on.
GroupImpl::GroupImpl(ManagerImpl* owner, DatabaseImpl* db, const GUID& id) : ObjectBase(owner, db, id) {
  members.MakeSortedUnique(GuidOrder);
}

// The ungrouped group takes its name from the manager instead of its own field.
const Str* GroupImpl::GetName() const { return IsUngrouped() ? manager->UngroupedName() : name; }

// During an update the list is not sorted, so a linear IndexOf is used; otherwise Find returns a
// position that is checked to hold this exact pointer.
bool GroupImpl::Holds(const WaypointImpl* waypoint) const {
  int32_t at = 0;
  const void* key = static_cast<const CWaypointObject*>(waypoint);
  if (members.IsUpdating()) return members.IndexOf(key) >= 0;
  return members.Find(key, &at) && members.Get(at) == key;
}

void GroupImpl::Join(WaypointImpl* waypoint) {
  // During an update the list appends without looking; a member must still
  // be counted once.
  if (members.IsUpdating() && Holds(waypoint)) return;
  // A negative result means the waypoint was not added, so the counts stay as they were.
  if (members.Add(Item(waypoint)) < 0) return;
  // groupCount counts ordinary groups; on the first one the waypoint leaves the ungrouped group,
  // which is left alone while the manager is loading.
  if (waypoint->groupCount == 0 && manager->loading == 0) manager->ungrouped->members.Remove(Item(waypoint));
  ++waypoint->groupCount;
}

// Used while loading: it counts the membership but never touches the ungrouped group.
void GroupImpl::JoinLoaded(WaypointImpl* waypoint) {
  if (members.Add(Item(waypoint)) >= 0) ++waypoint->groupCount;
}

// The waypoint is read before Delete; leaving its last group returns it to the ungrouped group
// unless the manager is loading.
void GroupImpl::LeaveAt(int32_t index) {
  WaypointImpl* waypoint = AsWaypoint(members.Get(index));
  members.Delete(index);
  if (--waypoint->groupCount == 0 && manager->loading == 0) manager->ungrouped->members.Add(Item(waypoint));
}

// Counts are updated for each member first and the list is cleared once at the end.
void GroupImpl::LeaveAll() {
  for (int32_t i = members.GetCount() - 1; i >= 0; --i) {
    WaypointImpl* waypoint = AsWaypoint(members.Get(i));
    if (--waypoint->groupCount == 0 && manager->loading == 0) manager->ungrouped->members.Add(Item(waypoint));
  }
  members.Clear();
}

// Members of another manager are taken through Mapped, and those with no counterpart in this
// manager are skipped.
void GroupImpl::CopyMembers(const GroupImpl& source) {
  for (int32_t i = 0; i < source.members.GetCount(); ++i) {
    WaypointImpl* member = AsWaypoint(source.members.Get(i));
    if (source.manager != manager) {
      member = dynamic_cast<WaypointImpl*>(manager->Mapped(member));
      if (member == nullptr || member->manager != manager) continue;
    }
    Join(member);
  }
}

// MarkModified runs only when the count grew, so adding a member already present changes nothing.
void GroupImpl::AddWaypoint(CWaypoint* waypoint, ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  // A waypoint of another manager would leave its counts in the wrong store.
  if (waypoint == nullptr || Impl(waypoint)->manager != manager) {
    *status = kStatusUnknown;
    return;
  }
  const int32_t before = members.GetCount();
  Join(Impl(waypoint));
  if (members.GetCount() != before) MarkModified();
}

void GroupImpl::RemoveWaypointAt(int32_t index, ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  if (index < 0 || index >= members.GetCount()) {
    *status = kStatusUnknown;
    return;
  }
  LeaveAt(index);
  MarkModified();
}

void GroupImpl::RemoveAllWaypoints(ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  // The group is marked modified even when it was already empty.
  LeaveAll();
  MarkModified();
}

// Finds the member by pointer with a linear search; RemoveWaypointAt repeats the read-only check
// and does the removal.
void GroupImpl::RemoveWaypoint(CWaypoint* waypoint, ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  const int32_t at = waypoint != nullptr ? members.IndexOf(static_cast<CWaypointObject*>(waypoint)) : -1;
  if (at < 0) {
    *status = kStatusWaypointNotFound;
    return;
  }
  RemoveWaypointAt(at, status);
}

// The search uses the key's GUID, matching the order the member list keeps.
bool GroupImpl::FindWaypoint(const CWaypoint* key, int32_t* index) const {
  return FindByGuid(members, *key->GetGUID(), index);
}

CWaypoint* GroupImpl::GetWaypoint(int32_t index) const { return AsWaypoint(members.Get(index)); }

// withContents decides whether the members are replaced by the source's; without it only the base
// fields are copied.
void GroupImpl::Assign(const CWaypointObject* source, bool withContents, ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  const auto* from = dynamic_cast<const GroupImpl*>(source);
  if (from == nullptr) {
    *status = kStatusUnknown;
    return;
  }
  if (from == this) return;
  AssignBase(*from);
  if (withContents) {
    LeaveAll();
    CopyMembers(*from);
  }
}

// Counts the name and 4 bytes per member, plus the object size when includeObject is set.
int32_t GroupImpl::GetMemorySize(bool includeObject) const {
  int32_t bytes = StrMemory(name) + 4 * members.GetCount();
  if (includeObject) bytes += static_cast<int32_t>(sizeof(*this));
  return bytes;
}

void GroupImpl::Delete(ErrorStatus status) {
  *status = 0;
  if (ReadOnly() || database == nullptr) {
    *status = kStatusReadOnly;
    return;
  }
  database->DestroyGroup(this);
}

}  // namespace vm
