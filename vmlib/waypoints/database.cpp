// CWaypointDatabase: one named collection of types, waypoints, groups and
// routes; every object of the store is created through it.
#include <new>
#include <string>

#include "core/languages_internal.h"
#include "platform/guid.h"
#include "waypoints/guid_order.h"
#include "waypoints/store.h"
#include "waypoints/text.h"

namespace vm {
namespace {

// The words of generated names, per language (empty entries read English).
constexpr const char* kGroupWord[kLanguageCount] = {"Group", "Groep", "Gruppe", "", "", "", "", ""};
constexpr const char* kTypeWord[kLanguageCount] = {"Type", "Type", "Typ", "", "", "", "", ""};
// The route word has no per-language list and is used without ResolveText.
constexpr const char* kRouteWord = "Route";

// Gives "Group ", "Type " or "Route "; NameNumbers::Next builds the generated name from this
// prefix and the existing names.
std::string Prefix(const char* word) { return std::string(word) + " "; }

// Goes through NewGuid, so whatever source SetGuidSource installed supplies the GUID.
GUID FreshGuid() {
  GUID id;
  NewGuid(&id);
  return id;
}

// Only the creation and modification times are taken over; the copy keeps its own fresh GUID.
void CopyTimes(ObjectFields& target, const CWaypointObject* source) {
  const ObjectFields& from = FieldsOf(source);
  target.created = from.created;
  target.modified = from.modified;
}

// The lists are ordered by GUID, not by name, so this scans linearly. The first case-insensitive
// match in GUID order wins, and a miss sets -1.
bool FindByName(const CPointerList& list, const Str* text, int32_t* index) {
  const std::string_view key = StrView(text);
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    if (SameTextIgnoringCase(ObjectName(list.Get(i)), key)) {
      *index = i;
      return true;
    }
  }
  *index = -1;
  return false;
}

// Objects are made with new; running out of memory gives a null object.
template <class F>
auto NullOnBadAlloc(F make) -> decltype(make()) {
  // Only bad_alloc becomes a null result; a CException, such as a duplicate GUID or a type of
  // another manager, still propagates.
  try {
    return make();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

DatabaseImpl::DatabaseImpl(ManagerImpl* owner, const GUID& id, std::string_view databaseName,
                           uint32_t databaseVersion, bool exportable)
    : guid(id), flags(exportable ? kFlagExportable : 0), version(databaseVersion), manager(owner) {
  path = StrNew("");
  name = StrNew(databaseName);
  // GuidOrder keeps each collection sorted by GUID, and the unique mode makes Add refuse a second
  // object with the same GUID, which Insert reports.
  for (CPointerList* list : {&groups, &routes, &types, &waypoints}) list->MakeSortedUnique(GuidOrder);
}

DatabaseImpl::~DatabaseImpl() {
  // Contents go through DestroyContents, so registries and other databases' groups release the
  // objects before the strings are freed.
  DestroyContents();
  StrDelete(path);
  StrDelete(name);
}

template <class T>
T* DatabaseImpl::Insert(T* object, CPointerList& collection, const char* operation,
                        void (ManagerImpl::*notify)(T*)) {
  // Insert takes ownership: the object ends up either in the collection or deleted, so callers
  // must not touch it after a throw. A failing notification undoes the collection and name entries
  // before the delete and rethrow.
  if (collection.Add(Item(object)) < 0) {
    delete object;
    throw CException(std::string("CWaypointDatabase::") + operation + ": duplicate GUID");
  }
  NameNumbers& names = NamesOf(object->kind);
  names.Add(ObjectName(Item(object)));
  MarkChanged();
  try {
    (manager->*notify)(object);
  } catch (...) {
    collection.Remove(Item(object));
    names.Remove(ObjectName(Item(object)));
    delete object;
    throw;
  }
  return object;
}

CWaypointGroup* DatabaseImpl::CreateGroup() {
  return NullOnBadAlloc([&]() -> CWaypointGroup* {
    auto* group = new GroupImpl(manager, this, FreshGuid());
    // The name is set before Insert so that groupNames records the generated name rather than an
    // empty one.
    AssignText(group->name, groupNames.Next(Prefix(ResolveText(kGroupWord)), groups, ObjectName));
    Insert(group, groups, "CreateGroup", &ManagerImpl::NotifyAddedGroup);
    return group;
  });
}

// The source's name is kept as is, not numbered, so two groups can share a name; members are
// copied only after the group is inserted.
CWaypointGroup* DatabaseImpl::CreateGroupFromGroup(const CWaypointGroup* source) {
  if (source == nullptr) return nullptr;
  return NullOnBadAlloc([&]() -> CWaypointGroup* {
    auto* group = new GroupImpl(manager, this, FreshGuid());
    AssignText(group->name, StrView(source->GetName()));
    CopyTimes(*group, source);
    Insert(group, groups, "CreateGroupFromGroup", &ManagerImpl::NotifyAddedGroup);
    group->CopyMembers(*Impl(source));
    return group;
  });
}

CWaypointRoute* DatabaseImpl::CreateRoute() {
  return NullOnBadAlloc([&]() -> CWaypointRoute* {
    auto* route = new RouteImpl(manager, this, FreshGuid());
    AssignText(route->name, routeNames.Next(Prefix(kRouteWord), routes, ObjectName));
    Insert(route, routes, "CreateRoute", &ManagerImpl::NotifyAddedRoute);
    return route;
  });
}

// Unlike groups, a copied route gets its points before Insert.
CWaypointRoute* DatabaseImpl::CreateRouteFromRoute(const CWaypointRoute* source) {
  if (source == nullptr) return nullptr;
  return NullOnBadAlloc([&]() -> CWaypointRoute* {
    auto* route = new RouteImpl(manager, this, FreshGuid());
    AssignText(route->name, StrView(source->GetName()));
    CopyTimes(*route, source);
    route->CopyPoints(*Impl(source), true);
    Insert(route, routes, "CreateRouteFromRoute", &ManagerImpl::NotifyAddedRoute);
    return route;
  });
}

CWaypointType* DatabaseImpl::CreateType(const CBmp32* icon, const CBmp32* overlay, uint8_t typeFlag,
                                        float hotspotX, float hotspotY, int32_t nameFontSize,
                                        int32_t nameFontStyle, uint32_t nameColour, int32_t subnameFontSize,
                                        int32_t subnameFontStyle, uint32_t subnameColour) {
  return NullOnBadAlloc([&]() -> CWaypointType* {
    auto* type = new TypeImpl(manager, this, FreshGuid());
    // The look is built before the generated name is chosen and the type is inserted.
    type->Build(icon, overlay, typeFlag, hotspotX, hotspotY, nameFontSize, nameFontStyle, nameColour,
                subnameFontSize, subnameFontStyle, subnameColour);
    AssignText(type->name, typeNames.Next(Prefix(ResolveText(kTypeWord)), types, ObjectName));
    Insert(type, types, "CreateType", &ManagerImpl::NotifyAddedType);
    return type;
  });
}

CWaypointType* DatabaseImpl::CreateTypeFromType(const CWaypointType* source) {
  if (source == nullptr) return nullptr;
  return NullOnBadAlloc([&]() -> CWaypointType* {
    auto* type = new TypeImpl(manager, this, FreshGuid());
    type->CopyLook(*Impl(source));
    AssignText(type->name, StrView(source->GetName()));
    CopyTimes(*type, source);
    Insert(type, types, "CreateTypeFromType", &ManagerImpl::NotifyAddedType);
    return type;
  });
}

// A type of another manager is refused before anything is allocated, and a null type passes
// through as null. The waypoint returned is in no collection, so the caller owns it until Insert.
WaypointImpl* DatabaseImpl::NewWaypoint(const WptPos3& position, CWaypointType* type, const char* operation) {
  if (type != nullptr && Impl(type)->manager != manager) {
    throw CException(std::string("CWaypointDatabase::") + operation + ": type of another manager");
  }
  auto* waypoint =
      new WaypointImpl(manager, this, FreshGuid(), position, type != nullptr ? Impl(type) : nullptr);
  return waypoint;
}

// position is dereferenced without a null check; if naming fails, the waypoint is deleted here
// because Insert does not own it yet.
CWaypoint* DatabaseImpl::CreateWaypoint(const WptPos3* position, CWaypointType* type) {
  return NullOnBadAlloc([&]() -> CWaypoint* {
    WaypointImpl* waypoint = NewWaypoint(*position, type, "CreateWaypoint");
    try {
      AssignText(waypoint->name, waypointNames.Next(StrView(GetWaypointNamePrefix()), waypoints, ObjectName));
    } catch (...) {
      delete waypoint;
      throw;
    }
    Insert(waypoint, waypoints, "CreateWaypoint", &ManagerImpl::NotifyAddedWaypoint);
    return waypoint;
  });
}

CWaypoint* DatabaseImpl::CreateWaypoint(const WptPos2* position, CWaypointType* type) {
  // The two-coordinate form gets 0.0 as the third coordinate.
  const WptPos3 full{position->latitude, position->longitude, 0.0};
  return CreateWaypoint(&full, type);
}

CWaypoint* DatabaseImpl::CreateWaypointFromWaypoint(const CWaypoint* source) {
  if (source == nullptr) return nullptr;
  return NullOnBadAlloc([&]() -> CWaypoint* {
    // The copy starts from the source's position with a null type; CopyFields then takes over the
    // remaining fields.
    auto* waypoint = new WaypointImpl(manager, this, FreshGuid(), *source->GetPosition(), nullptr);
    try {
      waypoint->CopyFields(*Impl(source));
      AssignText(waypoint->name, StrView(source->GetName()));
      CopyTimes(*waypoint, source);
    } catch (...) {
      delete waypoint;
      throw;
    }
    Insert(waypoint, waypoints, "CreateWaypointFromWaypoint", &ManagerImpl::NotifyAddedWaypoint);
    return waypoint;
  });
}

bool DatabaseImpl::FindGroup(const GUID* id, int32_t* index) const { return FindByGuid(groups, *id, index); }
bool DatabaseImpl::FindRoute(const GUID* id, int32_t* index) const { return FindByGuid(routes, *id, index); }
bool DatabaseImpl::FindType(const GUID* id, int32_t* index) const { return FindByGuid(types, *id, index); }
bool DatabaseImpl::FindWaypoint(const GUID* id, int32_t* index) const {
  return FindByGuid(waypoints, *id, index);
}

bool DatabaseImpl::FindGroupByName(const Str* text, int32_t* index) const {
  return FindByName(groups, text, index);
}
bool DatabaseImpl::FindRouteByName(const Str* text, int32_t* index) const {
  return FindByName(routes, text, index);
}
bool DatabaseImpl::FindTypeByName(const Str* text, int32_t* index) const {
  return FindByName(types, text, index);
}
bool DatabaseImpl::FindWaypointByName(const Str* text, int32_t* index) const {
  return FindByName(waypoints, text, index);
}

CWaypointGroup* DatabaseImpl::GetGroup(int32_t index) const { return AsGroup(groups.Get(index)); }
CWaypointRoute* DatabaseImpl::GetRoute(int32_t index) const { return AsRoute(routes.Get(index)); }
CWaypointType* DatabaseImpl::GetType(int32_t index) const { return AsType(types.Get(index)); }
CWaypoint* DatabaseImpl::GetWaypoint(int32_t index) const { return AsWaypoint(waypoints.Get(index)); }
CWaypointManager* DatabaseImpl::GetManager() const { return manager; }

// Each list slot counts 4 bytes plus the object's own size with its object included; the database
// itself counts only when includeObject is set. Example: two waypoints of 100 bytes each add 208.
int32_t DatabaseImpl::GetMemorySize(bool includeObject) const {
  int32_t bytes = StrMemory(path) + StrMemory(name);
  for (const CPointerList* list : {&groups, &routes, &types, &waypoints}) {
    for (int32_t i = 0; i < list->GetCount(); ++i) bytes += 4 + ObjectOf(list->Get(i))->GetMemorySize(true);
  }
  if (includeObject) bytes += static_cast<int32_t>(sizeof(*this));
  return bytes;
}

// The group leaves the collection and the name numbers first; LeaveAll then releases its members,
// the registry drops it, and it is deleted last.
void DatabaseImpl::DestroyGroup(GroupImpl* group) {
  groups.Remove(Item(group));
  groupNames.Remove(ObjectName(Item(group)));
  MarkChanged();
  group->LeaveAll();
  manager->groupRegistry.Remove(Item(group));
  delete group;
}

void DatabaseImpl::DestroyRoute(RouteImpl* route) {
  routes.Remove(Item(route));
  routeNames.Remove(ObjectName(Item(route)));
  MarkChanged();
  route->DetachAllPoints();
  manager->routeRegistry.Remove(Item(route));
  delete route;
}

// Every waypoint in every database of the manager that still uses this type switches to the
// manager's default type, and each such database is marked changed.
void DatabaseImpl::DestroyType(TypeImpl* type) {
  types.Remove(Item(type));
  typeNames.Remove(ObjectName(Item(type)));
  MarkChanged();
  manager->typeRegistry.Remove(Item(type));
  const CPointerList& all = manager->databases;
  for (int32_t d = 0; d < all.GetCount(); ++d) {
    auto* db = static_cast<DatabaseImpl*>(static_cast<CWaypointDatabase*>(all.Get(d)));
    for (int32_t i = 0; i < db->waypoints.GetCount(); ++i) {
      WaypointImpl* waypoint = AsWaypoint(db->waypoints.Get(i));
      if (waypoint->type != type) continue;
      waypoint->type = manager->defaultType;
      db->MarkChanged();
    }
  }
  delete type;
}

// Before the delete, the waypoint loses its route points, its registry entry, its sets, its
// membership in every group of every database (marking those databases changed) and the ungrouped
// group.
void DatabaseImpl::DestroyWaypoint(WaypointImpl* waypoint) {
  waypoints.Remove(Item(waypoint));
  waypointNames.Remove(ObjectName(Item(waypoint)));
  MarkChanged();
  waypoint->DetachAllPoints();
  manager->waypointRegistry.Remove(Item(waypoint));
  manager->RemoveFromSets(waypoint);
  const CPointerList& all = manager->databases;
  for (int32_t d = 0; d < all.GetCount(); ++d) {
    auto* db = static_cast<DatabaseImpl*>(static_cast<CWaypointDatabase*>(all.Get(d)));
    for (int32_t i = 0; i < db->groups.GetCount(); ++i) {
      if (AsGroup(db->groups.Get(i))->members.Remove(Item(waypoint)) >= 0) db->MarkChanged();
    }
  }
  manager->ungrouped->members.Remove(Item(waypoint));
  delete waypoint;
}

void DatabaseImpl::DestroyContents() {
  if (groups.GetCount() > 0) {
    // Members the groups leave in no group return to the ungrouped group:
    // appended and merged into its GUID order once, not inserted one by one.
    CPointerList& ungrouped = manager->ungrouped->members;
    ungrouped.BeginUpdate();
    while (groups.GetCount() > 0) DestroyGroup(AsGroup(groups.Get(groups.GetCount() - 1)));
    int32_t status = 0;
    ungrouped.EndUpdate(&status);
  }
  while (routes.GetCount() > 0) DestroyRoute(AsRoute(routes.Get(routes.GetCount() - 1)));
  while (waypoints.GetCount() > 0) DestroyWaypoint(AsWaypoint(waypoints.Get(waypoints.GetCount() - 1)));
  while (types.GetCount() > 0) DestroyType(AsType(types.Get(types.GetCount() - 1)));
}

// Unlike DestroyContents, this deletes objects directly: it calls no MarkChanged and touches no
// registry, no ungrouped group and no other database itself; the name tables are simply forgotten.
void DatabaseImpl::DiscardContents() {
  // Routes first: their points may be attached to this database's waypoints.
  for (CPointerList* list : {&routes, &groups, &waypoints, &types}) {
    for (int32_t i = list->GetCount() - 1; i >= 0; --i) delete ObjectOf(list->Get(i));
    list->Clear();
  }
  for (NameNumbers* names : {&groupNames, &routeNames, &typeNames, &waypointNames}) names->Forget();
}

// Route, and any value outside the listed cases, maps to routes; NamesOf does the same with
// routeNames.
CPointerList& DatabaseImpl::CollectionOf(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Waypoint:
      return waypoints;
    case ObjectKind::Type:
      return types;
    case ObjectKind::Group:
      return groups;
    case ObjectKind::Route:
      break;
  }
  return routes;
}

NameNumbers& DatabaseImpl::NamesOf(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Waypoint:
      return waypointNames;
    case ObjectKind::Type:
      return typeNames;
    case ObjectKind::Group:
      return groupNames;
    case ObjectKind::Route:
      break;
  }
  return routeNames;
}

void DatabaseImpl::Clear(ErrorStatus status) {
  *status = 0;
  // A read-only database stays unchanged; otherwise it is marked changed even when it was already
  // empty.
  if (IsReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  DestroyContents();
  MarkChanged();
}

void DatabaseImpl::Close() {
  DestroyContents();
  // The manager's list owns its databases: removing this one destroys it.
  if (manager->databases.Remove(static_cast<CWaypointDatabase*>(this)) < 0) delete this;
}

void DatabaseImpl::SetReadOnly(bool readOnly) {
  // Only the read-only bit changes; the exportable bit is kept.
  flags =
      readOnly ? static_cast<uint8_t>(flags | kFlagReadOnly) : static_cast<uint8_t>(flags & ~kFlagReadOnly);
}

}  // namespace vm
