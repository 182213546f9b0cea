// The manager and database files: the loading bracket, opening (with and
// without recovery) and export.
#include <string>

#include "platform/guid.h"
#include "vmlib/files.h"
#include "vmlib/progress.h"
#include "waypoints/database_file.h"
#include "waypoints/file_format.h"
#include "waypoints/file_writer.h"
#include "waypoints/object_lists.h"
#include "waypoints/record_input.h"
#include "waypoints/text.h"

namespace vm {
namespace {

constexpr uint32_t kExportVersion = 0x01000000;

// Ends a registry's bracket; the first duplicate's text is kept in duplicate.
void EndRegistryUpdate(CPointerList& registry, const char* what, std::string* duplicate) {
  int32_t status = 0;
  registry.EndUpdate(&status);
  if (status != 0 && duplicate->empty())
    *duplicate = std::string("CWaypointManager::EndLoading: duplicate ") + what + " GUID";
}

template <class Item>
const CPointerList* ArrayOf(const CWaypointObjectList<Item>* list) {
  return list != nullptr ? &ItemsOf(list) : nullptr;
}

// Runs open inside a loading bracket of its own unless one is open already,
// so that a database opened alone still enters the registries in order and
// has its references resolved. A GUID the database shares with one already
// loaded closes it again and reports 1.
template <class Open>
CWaypointDatabase* OpenInAnyBracket(ManagerImpl& manager, ErrorStatus status, Open open) {
  if (manager.loading != 0) return open();
  manager.BeginLoading(1, nullptr);
  DatabaseImpl* db = open();
  try {
    manager.EndLoading();
  } catch (const CException&) {
    if (db != nullptr) db->Close();
    *status = kStatusUnknown;
    return nullptr;
  }
  return db;
}

}  // namespace

void ManagerImpl::BeginLoading(int32_t databaseCount, CProgress* progressObject) {
  if (loading == 0) {
    loading = 1;
    for (CPointerList* registry : {&groupRegistry, &routeRegistry, &typeRegistry, &waypointRegistry})
      registry->BeginUpdate();
    ungrouped->members.Clear();
  }
  progress = progressObject;
  if (progress != nullptr) progress->SplitStages(databaseCount + 1);
}

void ManagerImpl::EndLoading() {
  if (loading == 0) return;
  // Every step runs even after a duplicate GUID, so that the manager stays
  // whole; the first duplicate is thrown at the end.
  std::string duplicate;
  EndRegistryUpdate(groupRegistry, "waypoint group", &duplicate);
  EndRegistryUpdate(routeRegistry, "waypoint route", &duplicate);
  EndRegistryUpdate(typeRegistry, "waypoint type", &duplicate);
  EndRegistryUpdate(waypointRegistry, "waypoint", &duplicate);

  if (progress != nullptr) progress->SetStage(progress->GetStageCount() - 1);
  PendingReferences pending = std::move(pendingReferences);
  pendingReferences.clear();
  ItemProgress steps(progress, static_cast<int64_t>(pending.size()));
  for (const auto& reference : pending) {
    reference->Resolve(*this);
    steps.Step();
  }
  pending.clear();
  for (int32_t i = 0; i < routeRegistry.GetCount(); ++i) {
    RouteImpl* route = AsRoute(routeRegistry.Get(i));
    if ((route->objectFlags & kObjectScratch) == 0) continue;
    route->RemeasureAll();
    route->objectFlags &= static_cast<uint16_t>(~kObjectScratch);
  }

  bool recount = false;
  for (int32_t i = 0; i < groupRegistry.GetCount(); ++i) {
    GroupImpl* group = AsGroup(groupRegistry.Get(i));
    while (group->members.IsUpdating()) {
      int32_t status = 0;
      group->members.EndUpdate(&status);
      recount = recount || status != 0;
    }
  }
  if (recount) RecountMemberships();

  int32_t status = 0;
  ungrouped->members.Clear();
  ungrouped->members.BeginUpdate();
  for (int32_t i = 0; i < waypointRegistry.GetCount(); ++i) {
    WaypointImpl* waypoint = AsWaypoint(waypointRegistry.Get(i));
    if (waypoint->groupCount == 0) ungrouped->members.Append(Item(waypoint));
  }
  ungrouped->members.EndUpdate(&status);
  loading = 0;
  steps.Done();
  progress = nullptr;
  if (!duplicate.empty()) throw CException(duplicate);
}

void ManagerImpl::RecountMemberships() {
  for (int32_t i = 0; i < waypointRegistry.GetCount(); ++i)
    AsWaypoint(waypointRegistry.Get(i))->groupCount = 0;
  for (int32_t g = 0; g < groupRegistry.GetCount(); ++g) {
    const GroupImpl* group = AsGroup(groupRegistry.Get(g));
    if (group->IsUngrouped()) continue;
    for (int32_t i = 0; i < group->members.GetCount(); ++i) ++AsWaypoint(group->members.Get(i))->groupCount;
  }
}

DatabaseImpl* ManagerImpl::OpenInBracket(const Str* path, int64_t offset, ErrorStatus status) {
  const size_t recorded = pendingReferences.size();
  DatabaseImpl* db = OpenDatabaseFile(*this, path, offset, status);
  if (*status != 0) {
    pendingReferences.resize(recorded);
    if (db != nullptr) {
      db->DiscardContents();
      delete db;
    }
    return nullptr;
  }
  // Unsorted appends: the registries' brackets merge them at EndLoading.
  for (const auto& [collection, registry] :
       {std::pair{&db->groups, &groupRegistry}, std::pair{&db->routes, &routeRegistry},
        std::pair{&db->types, &typeRegistry}, std::pair{&db->waypoints, &waypointRegistry}}) {
    registry->AppendList(*collection);
  }
  databases.Append(static_cast<CWaypointDatabase*>(db));
  if (progress != nullptr) progress->NextStage();
  return db;
}

CWaypointDatabase* ManagerImpl::OpenDatabase(const Str* path, int64_t offset, ErrorStatus status) {
  *status = 0;
  return OpenInAnyBracket(*this, status, [&] { return OpenInBracket(path, offset, status); });
}

CWaypointDatabase* ManagerImpl::OpenDatabaseWithRecovery(const Str* path, int64_t offset, Str* movedAsideName,
                                                         ErrorStatus firstError, ErrorStatus status) {
  *status = 0;
  *firstError = 0;
  Str* movedAside = movedAsideName != nullptr ? movedAsideName : StrNew("");
  AssignText(movedAside, "");
  CWaypointDatabase* result = OpenInAnyBracket(*this, status, [&]() -> DatabaseImpl* {
    if (DatabaseImpl* db = OpenInBracket(path, offset, status)) {
      db->copyOnFirstSave = 1;
      return db;
    }
    // The code of the first attempt is kept whether or not the copy opens:
    // it says what is wrong with the file that was asked for.
    *firstError = *status;
    const std::string original(StrView(path));
    const std::string copyName = RecoveryCopyName(original);
    const bool copyExists = IsExistingFile(copyName);
    Str* copy = StrNew(copyName);
    DatabaseImpl* db = OpenInBracket(copy, offset, status);
    const bool movedOriginal = IsExistingFile(original) && MoveAside(original, movedAside);
    if (db != nullptr) {
      AssignText(db->path, original);
      db->copyOnFirstSave = 1;
      int32_t ignored = 0;
      FileRename(copy, path, &ignored);
    } else {
      if (!movedOriginal && copyExists) MoveAside(copyName, movedAside);
      // Without a copy, "file not found" would hide what is wrong with the
      // file that was asked for.
      if (!copyExists) *status = *firstError;
    }
    StrDelete(copy);
    return db;
  });
  if (movedAside != movedAsideName) StrDelete(movedAside);
  return result;
}

void ManagerImpl::ExportDatabase(const Str* path, const CWaypointTypeList* types,
                                 const CWaypointList* waypoints, const CWaypointGroupList* groups,
                                 const CWaypointRouteList* routes, ErrorStatus status) {
  GUID databaseGuid;
  NewGuid(&databaseGuid);
  Str* noName = StrNew("");
  CWaypointFileWriter writer;
  WaypointFileWriterBuild(noName, ArrayOf(groups), &writer, &databaseGuid, kExportVersion, StampNow(), false,
                          true, ArrayOf(types), ArrayOf(waypoints), ArrayOf(routes), true, status);
  StrDelete(noName);
  if (*status == 0) WaypointFileWriteToFile(status, &writer, path);
}

}  // namespace vm
