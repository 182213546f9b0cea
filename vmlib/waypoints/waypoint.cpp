// CWaypoint: position, labels, links, type and the route points attached.
#include <cmath>

#include "waypoints/geometry.h"
#include "waypoints/store.h"
#include "waypoints/text.h"

namespace vm {
namespace {

// Frees both texts and the link; it is the destroy callback of every links list and the cleanup of
// NewLink.
void DestroyLink(void* item) {
  auto* link = static_cast<CWaypointLink*>(item);
  StrDelete(link->text1);
  StrDelete(link->text2);
  delete link;
}

// The link starts with both texts null, so if the second StrNew throws, the cleanup sees only the
// text that was already made.
CWaypointLink* NewLink(std::string_view text1, std::string_view text2) {
  auto* link = new CWaypointLink{nullptr, nullptr};
  try {
    link->text1 = StrNew(text1);
    link->text2 = StrNew(text2);
  } catch (...) {
    DestroyLink(link);
    throw;
  }
  return link;
}

// Exact comparison; a NaN coordinate never compares equal, so such a position always counts as
// changed.
bool SamePosition(const WptPos3& a, const WptPos3& b) {
  return a.latitude == b.latitude && a.longitude == b.longitude && a.height == b.height;
}

// Replaces an optional text; an empty text leaves none.
void AssignOptional(Str*& field, std::string_view value) {
  if (value.empty()) {
    StrDelete(field);
    field = nullptr;
  } else if (field == nullptr) {
    field = StrNew(value);
  } else {
    AssignText(field, value);
  }
}

}  // namespace

// The label position comes from the manager default and a null type becomes the manager's default
// type; longitude is normalised as every position setter does.
WaypointImpl::WaypointImpl(ManagerImpl* owner, DatabaseImpl* db, const GUID& id, const WptPos3& at,
                           TypeImpl* symbol)
    : ObjectBase(owner, db, id), labelPosition(owner->defaultLabelPosition), type(symbol) {
  position = at;
  position.longitude = NormaliseLongitude(at.longitude);
  if (type == nullptr) type = owner->defaultType;
}

// Route points are detached first so no route point keeps a pointer to this waypoint; the links
// list was set to own its items with DestroyLink.
WaypointImpl::~WaypointImpl() {
  DetachAllPoints();
  delete links;
  StrDelete(subname);
  StrDelete(comment);
}

// The common setter: it clears status, refuses read-only objects, and skips equal values so that
// no change is marked modified. Range-checking callers test only when writable, so read-only is
// reported ahead of a bad value.
template <class T>
void WaypointImpl::SetPlain(T& field, T value, ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  if (field == value) return;
  field = value;
  MarkModified();
}

// The contents flag makes no difference for waypoints; assigning an object to itself does nothing.
void WaypointImpl::Assign(const CWaypointObject* source, bool, ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  const auto* from = dynamic_cast<const WaypointImpl*>(source);
  if (from == nullptr) {
    *status = kStatusUnknown;
    return;
  }
  if (from == this) return;
  AssignBase(*from);
  CopyFields(*from);
}

// Links are rebuilt as copies, and LinkA and LinkB are matched by pointer to the source's links.
// Within one manager the type is shared; across managers it goes through Mapped and falls back to
// the default type when no type of this manager is found.
void WaypointImpl::CopyFields(const WaypointImpl& source) {
  value1 = source.value1;
  value2 = source.value2;
  value3 = source.value3;
  proximityDistance = source.proximityDistance;
  labelPosition = source.labelPosition;
  AssignOptional(subname, StrView(source.subname));
  AssignOptional(comment, StrView(source.comment));
  // Cleared before the list is deleted so neither pointer refers to a freed link.
  linkA = linkB = nullptr;
  delete links;
  links = nullptr;
  for (int32_t i = 0; i < source.GetLinkCount(); ++i) {
    const auto* link = source.GetLink(i);
    CWaypointLink* copy = AppendLoadedLink(StrView(link->text1), StrView(link->text2));
    if (link == source.linkA) linkA = copy;
    if (link == source.linkB) linkB = copy;
  }
  if (source.manager == manager) {
    type = source.type;
  } else {
    auto* mapped = dynamic_cast<TypeImpl*>(manager->Mapped(source.type));
    type = mapped != nullptr && mapped->manager == manager ? mapped : manager->defaultType;
  }
  WptPos3 at = source.position;
  at.longitude = NormaliseLongitude(at.longitude);
  // A changed position is pushed into each attached route point and that point's route remeasures
  // from the point's index.
  if (!SamePosition(at, position)) {
    position = at;
    for (int32_t i = 0; routePoints != nullptr && i < routePoints->GetCount(); ++i) {
      RoutePointImpl* point = AsPoint(routePoints->Get(i));
      point->position = position;
      if (point->route != nullptr) point->route->RecomputeFrom(point->GetIndex());
    }
  }
}

// Counts text sizes, 4 bytes per link and per attached route point, and object sizes only when
// includeObject is set; for example two links and three route points without objects give the text
// sizes plus 8 plus 12.
int32_t WaypointImpl::GetMemorySize(bool includeObject) const {
  int32_t bytes = StrMemory(name) + StrMemory(subname) + StrMemory(comment);
  for (int32_t i = 0; i < GetLinkCount(); ++i) {
    const CWaypointLink* link = GetLink(i);
    bytes += 4 + StrMemory(link->text1) + StrMemory(link->text2);
    if (includeObject) bytes += static_cast<int32_t>(sizeof(CWaypointLink));
  }
  if (routePoints != nullptr) bytes += 4 * routePoints->GetCount();
  if (includeObject) bytes += static_cast<int32_t>(sizeof(*this));
  return bytes;
}

void WaypointImpl::Delete(ErrorStatus status) {
  *status = 0;
  if (ReadOnly() || database == nullptr) {
    *status = kStatusReadOnly;
    return;
  }
  database->DestroyWaypoint(this);
}

CWaypointLink* WaypointImpl::AddLink(const Str* text1, const Str* text2, ErrorStatus status) {
  return InsertLink(GetLinkCount(), text1, text2, status);
}

// Checks run in order: read-only, the kMaxLinks limit, then an index in 0..count, where count
// appends.
CWaypointLink* WaypointImpl::InsertLink(int32_t index, const Str* text1, const Str* text2,
                                        ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return nullptr;
  }
  if (GetLinkCount() >= kMaxLinks) {
    *status = kStatusTooManyLinks;
    return nullptr;
  }
  if (index < 0 || index > GetLinkCount()) {
    *status = kStatusUnknown;
    return nullptr;
  }
  CWaypointLink* link = NewLink(StrView(text1), StrView(text2));
  Links().Insert(index, link);
  MarkModified();
  return link;
}

// The list is made on first use, so a waypoint without links holds no list.
CPointerList& WaypointImpl::Links() {
  if (links == nullptr) {
    links = new CPointerList();
    links->SetOwnsItems(true);
    links->SetDestroy(DestroyLink);
  }
  return *links;
}

// Unlike InsertLink it skips the read-only check, the link limit and MarkModified; CopyFields uses
// it to rebuild links.
CWaypointLink* WaypointImpl::AppendLoadedLink(std::string_view text1, std::string_view text2) {
  CPointerList& list = Links();
  CWaypointLink* link = NewLink(text1, text2);
  list.Append(link);
  return link;
}

// LinkA and LinkB are cleared before their link is freed; an emptied list is deleted so that no
// list again means no links.
void WaypointImpl::DeleteLink(int32_t index, ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  if (index < 0 || index >= GetLinkCount()) {
    *status = kStatusUnknown;
    return;
  }
  const void* link = links->Get(index);
  if (link == linkA) linkA = nullptr;
  if (link == linkB) linkB = nullptr;
  links->Delete(index);
  if (links->GetCount() == 0) {
    delete links;
    links = nullptr;
  }
  MarkModified();
}

// A link not held by this waypoint, or null, gives index -1 and so kStatusUnknown.
void WaypointImpl::DeleteLink(CWaypointLink* link, ErrorStatus status) {
  DeleteLink(IndexOfLink(link), status);
}

int32_t WaypointImpl::IndexOfLink(const CWaypointLink* link) const {
  return links != nullptr && link != nullptr ? links->IndexOf(link) : -1;
}

CWaypointLink* WaypointImpl::GetLink(int32_t index) const {
  return static_cast<CWaypointLink*>(links->Get(index));
}

// Visits the manager's group registry from last to first, skipping the ungrouped group, and keeps
// each group that holds this waypoint.
void WaypointImpl::GetGroups(CWaypointGroupList* out) const {
  out->Clear();
  const CPointerList& registry = manager->groupRegistry;
  for (int32_t i = registry.GetCount() - 1; i >= 0; --i) {
    GroupImpl* group = AsGroup(registry.Get(i));
    if (!group->IsUngrouped() && group->Holds(this)) out->Add(group);
  }
}

// Missing texts read as the manager's shared empty text, never as null.
const Str* WaypointImpl::GetSubname() const { return subname != nullptr ? subname : manager->emptyText; }
const Str* WaypointImpl::GetComment() const { return comment != nullptr ? comment : manager->emptyText; }
CWaypointType* WaypointImpl::GetType() const { return type; }

// Each single-coordinate setter builds a full position and goes through SetPosition, so
// normalising and route updates happen in one place.
void WaypointImpl::SetHeight(double metres, ErrorStatus status) {
  const WptPos3 at{position.latitude, position.longitude, metres};
  SetPosition(&at, status);
}

void WaypointImpl::SetLatitude(double radians, ErrorStatus status) {
  const WptPos3 at{radians, position.longitude, position.height};
  SetPosition(&at, status);
}

void WaypointImpl::SetLongitude(double radians, ErrorStatus status) {
  const WptPos3 at{position.latitude, radians, position.height};
  SetPosition(&at, status);
}

// A two-dimensional position sets the height to 0.
void WaypointImpl::SetPosition(const WptPos2* at, ErrorStatus status) {
  const WptPos3 full{at->latitude, at->longitude, 0.0};
  SetPosition(&full, status);
}

// Longitude is normalised before the comparison, so a value that differs only before normalisation
// is no change; a real change moves each attached route point and remeasures its route from that
// point.
void WaypointImpl::SetPosition(const WptPos3* at, ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  WptPos3 value = *at;
  value.longitude = NormaliseLongitude(value.longitude);
  if (SamePosition(value, position)) return;
  position = value;
  for (int32_t i = 0; routePoints != nullptr && i < routePoints->GetCount(); ++i) {
    RoutePointImpl* point = AsPoint(routePoints->Get(i));
    point->position = position;
    if (point->route != nullptr) point->route->RecomputeFrom(point->GetIndex());
  }
  MarkModified();
}

// Null is accepted and clears the link; any other link must be one of this waypoint's.
bool WaypointImpl::CheckLink(const CWaypointLink* link) const {
  return link == nullptr || IndexOfLink(link) >= 0;
}

// A link of another waypoint could not be written as an index of this one.
void WaypointImpl::SetLinkA(CWaypointLink* link, ErrorStatus status) {
  if (!ReadOnly() && !CheckLink(link)) {
    *status = kStatusUnknown;
    return;
  }
  SetPlain(linkA, link, status);
}

void WaypointImpl::SetLinkB(CWaypointLink* link, ErrorStatus status) {
  if (!ReadOnly() && !CheckLink(link)) {
    *status = kStatusUnknown;
    return;
  }
  SetPlain(linkB, link, status);
}

// Value1, the proximity distance and the label position are refused outside
// the ranges the database file can hold, so that every database can be read
// back after it was saved.
void WaypointImpl::SetValue1(float value, ErrorStatus status) {
  // Written so that NaN fails as well: -0.5 and infinity are refused, 0 and 343567.5625 are
  // accepted.
  if (!ReadOnly() && !(std::isfinite(value) && value >= 0.0f)) {
    *status = kStatusUnknown;
    return;
  }
  SetPlain(value1, value, status);
}

// Nine positions, 0 through 8, are accepted.
void WaypointImpl::SetLabelPosition(int32_t value, ErrorStatus status) {
  if (!ReadOnly() && (value < 0 || value > 8)) {
    *status = kStatusUnknown;
    return;
  }
  SetPlain(labelPosition, value, status);
}

void WaypointImpl::SetProximityDistance(float metres, ErrorStatus status) {
  if (!ReadOnly() && !(std::isfinite(metres) && metres >= 0.0f)) {
    *status = kStatusUnknown;
    return;
  }
  SetPlain(proximityDistance, metres, status);
}

// Value2 is a non-negative number or -1 for "not set"; the file keeps only
// the first, so any other negative value would come back as -1.
void WaypointImpl::SetValue2(float value, ErrorStatus status) {
  // Only exactly -1 is allowed below zero, so -2 is refused.
  if (!ReadOnly() && !(value == -1.0f || (std::isfinite(value) && value >= 0.0f))) {
    *status = kStatusUnknown;
    return;
  }
  SetPlain(value2, value, status);
}
// Any integer is accepted.
void WaypointImpl::SetValue3(int32_t value, ErrorStatus status) { SetPlain(value3, value, status); }

// The equality test comes before the length test, and an empty text removes the stored subname
// through AssignOptional.
void WaypointImpl::SetSubname(const Str* text, ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  const std::string_view value = StrView(text);
  if (SameText(value, StrView(subname))) return;
  if (value.size() > kMaxNameBytes) {
    *status = kStatusNameTooLong;
    return;
  }
  AssignOptional(subname, value);
  MarkModified();
}

// Unlike the subname, a comment has no length limit.
void WaypointImpl::SetComment(const Str* text, ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  const std::string_view value = StrView(text);
  if (SameText(value, StrView(comment))) return;
  AssignOptional(comment, value);
  MarkModified();
}

void WaypointImpl::SetType(CWaypointType* symbol, ErrorStatus status) {
  // Null selects the manager's default type.
  TypeImpl* value = symbol != nullptr ? Impl(symbol) : manager->defaultType;
  // A type of another manager would be left dangling when that manager goes.
  if (!ReadOnly() && value->manager != manager) {
    *status = kStatusUnknown;
    return;
  }
  SetPlain(type, value, status);
}

// Called from RoutePointImpl::Attach and AttachLoaded, which keep the point's waypoint field in
// step; the list is made on first use.
void WaypointImpl::AttachPoint(RoutePointImpl* point) {
  if (routePoints == nullptr) routePoints = new CPointerList();
  routePoints->Append(static_cast<CRoutePoint*>(point));
}

// An emptied list is deleted, so no list means no attached points.
void WaypointImpl::DetachPoint(RoutePointImpl* point) {
  if (routePoints == nullptr) return;
  routePoints->Remove(static_cast<CRoutePoint*>(point));
  if (routePoints->GetCount() == 0) {
    delete routePoints;
    routePoints = nullptr;
  }
}

// Attach(nullptr) removes the last point through DetachPoint, which deletes the list once it is
// empty, so the loop ends when routePoints becomes null.
void WaypointImpl::DetachAllPoints() {
  while (routePoints != nullptr) AsPoint(routePoints->Get(routePoints->GetCount() - 1))->Attach(nullptr);
}

}  // namespace vm
