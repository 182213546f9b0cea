// The part every waypoint, type, group and route shares.
#include "waypoints/guid_order.h"
#include "waypoints/store.h"
#include "waypoints/text.h"

namespace vm {

int32_t StrMemory(const Str* s) {
  if (s == nullptr) return 0;
  const int32_t bytes = s->length + 1;
  // A string with a wide copy counts its bytes three times plus three: length 4 gives 5 bytes
  // alone, 18 with a wide copy.
  return s->wide != nullptr ? bytes * 3 + 3 : bytes;
}

std::string_view ObjectName(const void* item) {
  return StrView(static_cast<const CWaypointObject*>(item)->GetName());
}

ObjectFields& FieldsOf(CWaypointObject* object) { return *dynamic_cast<ObjectFields*>(object); }
const ObjectFields& FieldsOf(const CWaypointObject* object) {
  return *dynamic_cast<const ObjectFields*>(object);
}

bool ObjectFields::ReadOnly() const {
  if (database != nullptr) return database->IsReadOnly();
  // Without a database only a temporary object may change; any other detached object counts as
  // read-only.
  return (objectFlags & kObjectTemporary) == 0;
}

bool ObjectFields::Exportable() const { return database != nullptr && database->IsExportable(); }

void ObjectFields::MarkModified() {
  modified = StampNow();
  MarkDatabaseChanged();
}

void ObjectFields::MarkDatabaseChanged() const {
  if (database != nullptr) database->MarkChanged();
}

CWaypointDatabase* ObjectFields::DatabaseInterface() const { return database; }
CWaypointManager* ObjectFields::ManagerInterface() const { return manager; }

void ObjectFields::AssignBase(const ObjectFields& source) {
  Rename(StrView(source.name));
  created = source.created;
  MarkModified();
}

void ObjectFields::SetNameChecked(const Str* text, ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  const std::string_view value = StrView(text);
  // An unchanged name returns with status 0 and leaves the modification time alone.
  if (SameText(value, StrView(name))) return;
  if (value.size() > kMaxNameBytes) {
    *status = kStatusNameTooLong;
    return;
  }
  Rename(value);
  MarkModified();
}

void ObjectFields::Rename(std::string_view value) {
  // Only a member of the collection counts: an object on its way in or out
  // is counted by the collection's Add and Remove.
  NameNumbers* names = nullptr;
  if (database != nullptr) {
    const CPointerList& collection = database->CollectionOf(kind);
    int32_t at = 0;
    // The entry under this GUID must be this very object: another object with the same GUID, or
    // this one not yet entered, leaves the name numbers alone.
    if (FindByGuid(collection, guid, &at) && &FieldsOf(ObjectOf(collection.Get(at))) == this)
      names = &database->NamesOf(kind);
  }
  if (names == nullptr) {
    AssignText(name, value);
    return;
  }
  // The old name leaves the counts before the text changes and the new one joins after; if
  // assigning throws, the counts are told to forget and the exception goes on.
  names->Remove(StrView(name));
  try {
    AssignText(name, value);
  } catch (...) {
    names->Forget();
    throw;
  }
  names->Add(value);
}

void ObjectFields::SetCreatedChecked(double days, ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  const uint32_t stamp = StampFromDays(days);
  // A value whose stamp equals the stored one leaves modified as it is.
  if (stamp == created) return;
  created = stamp;
  MarkModified();
}

}  // namespace vm
