// CWaypointRoute and CRoutePoint: ordered points, each optionally attached to
// a waypoint, with distances from the start summed leg by leg.
#include <cmath>
#include <new>

#include "waypoints/generated_names.h"
#include "waypoints/geometry.h"
#include "waypoints/store.h"
#include "waypoints/text.h"

namespace vm {
namespace {

// Reads a point's own name, ignoring any attached waypoint; InsertNew passes it to
// pointNames.Next.
std::string_view PointOwnName(const void* item) {
  return StrView(static_cast<const RoutePointImpl*>(item)->name);
}

// An attached copy must lie within this distance of the waypoint it is
// attached to (metres).
constexpr double kAttachTolerance = 1.0;

}  // namespace

// The name starts empty. Until route is set, IsReadOnly reports true and every setter refuses.
RoutePointImpl::RoutePointImpl(const WptPos3& at, float pointRadius) : radius(pointRadius) {
  name = StrNew("");
  position = at;
  position.longitude = NormaliseLongitude(at.longitude);
}

// Detaching keeps the waypoint's list free of a deleted point.
RoutePointImpl::~RoutePointImpl() {
  if (waypoint != nullptr) waypoint->DetachPoint(this);
  StrDelete(name);
}

// A linear search through the route; -1 when the point has no route.
int32_t RoutePointImpl::GetIndex() const {
  return route != nullptr ? route->points.IndexOf(static_cast<const CRoutePoint*>(this)) : -1;
}

// An attached point shows its waypoint's name; its own name stays stored and is what SetName
// changes.
const Str* RoutePointImpl::GetName() const { return waypoint != nullptr ? waypoint->GetName() : name; }
bool RoutePointImpl::IsReadOnly() const { return route == nullptr || route->ReadOnly(); }
CWaypointRoute* RoutePointImpl::GetRoute() const { return route; }

void RoutePointImpl::SetHeight(double metres, ErrorStatus status) {
  const WptPos3 at{position.latitude, position.longitude, metres};
  SetPosition(&at, status);
}
void RoutePointImpl::SetLatitude(double radians, ErrorStatus status) {
  const WptPos3 at{radians, position.longitude, position.height};
  SetPosition(&at, status);
}
void RoutePointImpl::SetLongitude(double radians, ErrorStatus status) {
  const WptPos3 at{position.latitude, radians, position.height};
  SetPosition(&at, status);
}
void RoutePointImpl::SetPosition(const WptPos2* at, ErrorStatus status) {
  const WptPos3 full{at->latitude, at->longitude, 0.0};
  SetPosition(&full, status);
}

// An attached point refuses a new position because its position follows the waypoint; a real
// change remeasures the route from this point.
void RoutePointImpl::SetPosition(const WptPos3* at, ErrorStatus status) {
  *status = 0;
  if (IsReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  if (waypoint != nullptr) {
    *status = kStatusPointHasWaypoint;
    return;
  }
  WptPos3 value = *at;
  value.longitude = NormaliseLongitude(value.longitude);
  if (value.latitude == position.latitude && value.longitude == position.longitude &&
      value.height == position.height) {
    return;
  }
  position = value;
  route->RecomputeFrom(GetIndex());
  route->MarkModified();
}

void RoutePointImpl::SetName(const Str* text, ErrorStatus status) {
  *status = 0;
  if (IsReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  const std::string_view value = StrView(text);
  if (SameText(value, StrView(name))) return;
  if (value.size() > kMaxNameBytes) {
    *status = kStatusNameTooLong;
    return;
  }
  // pointNames is renamed before the text changes; if the assignment throws, pointNames.Forget()
  // runs before the exception goes on.
  route->pointNames.Rename(StrView(name), value);
  try {
    AssignText(name, value);
  } catch (...) {
    route->pointNames.Forget();
    throw;
  }
  route->MarkModified();
}

// No range check, and no remeasuring, since the radius does not enter the distances.
void RoutePointImpl::SetRadius(float metres, ErrorStatus status) {
  *status = 0;
  if (IsReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  if (metres == radius) return;
  radius = metres;
  route->MarkModified();
}

// Null detaches; the same waypoint again does nothing; a waypoint of another manager is refused.
void RoutePointImpl::SetWaypoint(CWaypoint* target, ErrorStatus status) {
  *status = 0;
  if (IsReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  WaypointImpl* value = target != nullptr ? Impl(target) : nullptr;
  if (value == waypoint) return;
  if (value != nullptr && value->manager != route->manager) {
    *status = kStatusUnknown;
    return;
  }
  Attach(value);
  route->MarkModified();
}

// Takes the waypoint's position without remeasuring; CopyPoints remeasures the whole route
// afterwards.
void RoutePointImpl::AttachLoaded(WaypointImpl* target) {
  if (waypoint != nullptr) waypoint->DetachPoint(this);
  target->AttachPoint(this);
  waypoint = target;
  position = target->position;
}

// Detaching alone keeps the point where it is, so only attaching remeasures, from the point's own
// index.
void RoutePointImpl::Attach(WaypointImpl* target) {
  if (waypoint != nullptr) {
    waypoint->DetachPoint(this);
    waypoint = nullptr;
  }
  if (target == nullptr) return;
  target->AttachPoint(this);
  waypoint = target;
  position = target->position;
  if (route != nullptr) route->RecomputeFrom(GetIndex());
}

RouteImpl::RouteImpl(ManagerImpl* owner, DatabaseImpl* db, const GUID& id) : ObjectBase(owner, db, id) {}

RouteImpl::~RouteImpl() { DestroyPoints(); }

// Sets point i from the leg before it, then the leg to i+1, and shifts every later point by the
// change. For example distances 0, 100, 250, 400 where point 1 moves so its legs become 120 and
// 160: point 1 becomes 120, point 2 becomes 280, delta is 30 and point 3 becomes 430. A route with
// fewer than two points is left unchanged.
void RouteImpl::RecomputeFrom(int32_t i) {
  const int32_t n = points.GetCount();
  if (n < 2 || i < 0 || i >= n) return;
  if (i > 0) {
    Point(i)->distance =
        Point(i - 1)->distance + GreatCircleDistance(Point(i - 1)->position, Point(i)->position);
  }
  if (i < n - 1) {
    const double next = Point(i)->distance + GreatCircleDistance(Point(i)->position, Point(i + 1)->position);
    const double delta = next - Point(i + 1)->distance;
    Point(i + 1)->distance = next;
    for (int32_t k = i + 2; k < n; ++k) Point(k)->distance += delta;
  }
}

// Remeasures from scratch, with the first point at 0 and each next one adding its leg.
void RouteImpl::RemeasureAll() {
  const int32_t n = points.GetCount();
  for (int32_t i = 0; i < n; ++i) {
    Point(i)->distance =
        i == 0 ? 0.0
               : Point(i - 1)->distance + GreatCircleDistance(Point(i - 1)->position, Point(i)->position);
  }
}

// The loading path: no point limit, no pointNames.Add and no MarkModified; the point joins the
// route only after the name and the append succeeded.
RoutePointImpl* RouteImpl::AppendLoadedPoint(const WptPos3& at, float radius, std::string_view ownName) {
  auto* point = new RoutePointImpl(at, radius);
  try {
    AssignText(point->name, ownName);
    points.Append(static_cast<CRoutePoint*>(point));
  } catch (...) {
    delete point;
    throw;
  }
  point->route = this;
  return point;
}

// Checks the point limit, then an index in 0..count. The new point first takes the distance of the
// point it displaces, so a point inserted at 0 keeps the route's starting distance while
// RecomputeFrom shifts the rest by the new leg.
RoutePointImpl* RouteImpl::InsertNew(int32_t index, const WptPos3& at, float radius, WaypointImpl* waypoint,
                                     ErrorStatus status) {
  *status = 0;
  const int32_t n = points.GetCount();
  if (n >= kMaxRoutePoints) {
    *status = kStatusTooManyPoints;
    return nullptr;
  }
  if (index < 0 || index > n) {
    *status = kStatusUnknown;
    return nullptr;
  }
  auto* point = new RoutePointImpl(at, radius);
  try {
    AssignText(point->name, pointNames.Next("", points, PointOwnName));
  } catch (...) {
    delete point;
    throw;
  }
  if (index < n) point->distance = Point(index)->distance;
  // route is set before the insert so Attach can remeasure through it.
  point->route = this;
  points.Insert(index, static_cast<CRoutePoint*>(point));
  pointNames.Add(StrView(point->name));
  if (waypoint != nullptr) point->Attach(waypoint);
  RecomputeFrom(index);
  MarkModified();
  return point;
}

CRoutePoint* RouteImpl::InsertPoint(int32_t index, const WptPos3* at, float radius, ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return nullptr;
  }
  return InsertNew(index, *at, radius, nullptr, status);
}

CRoutePoint* RouteImpl::InsertPoint(int32_t index, const WptPos2* at, float radius, ErrorStatus status) {
  const WptPos3 full{at->latitude, at->longitude, 0.0};
  return InsertPoint(index, &full, radius, status);
}

// The point starts at the waypoint's position and is then attached to it.
CRoutePoint* RouteImpl::InsertWaypoint(int32_t index, CWaypoint* waypoint, float radius, ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return nullptr;
  }
  if (waypoint == nullptr || Impl(waypoint)->manager != manager) {
    *status = kStatusUnknown;
    return nullptr;
  }
  return InsertNew(index, Impl(waypoint)->position, radius, Impl(waypoint), status);
}

CRoutePoint* RouteImpl::AppendPoint(const WptPos3* at, float radius, ErrorStatus status) {
  return InsertPoint(points.GetCount(), at, radius, status);
}
CRoutePoint* RouteImpl::AppendPoint(const WptPos2* at, float radius, ErrorStatus status) {
  return InsertPoint(points.GetCount(), at, radius, status);
}
CRoutePoint* RouteImpl::AppendWaypoint(CWaypoint* waypoint, float radius, ErrorStatus status) {
  return InsertWaypoint(points.GetCount(), waypoint, radius, status);
}

// The point is detached and the manager notified while it is still in the list; after removal,
// distances are repaired before the point is freed.
void RouteImpl::DeletePointAt(int32_t index, ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  if (index < 0 || index >= points.GetCount()) {
    *status = kStatusUnknown;
    return;
  }
  RoutePointImpl* point = Point(index);
  point->Attach(nullptr);
  manager->NotifyPointDeleting(this, index, point);
  points.Delete(index);
  pointNames.Remove(StrView(point->name));
  point->route = nullptr;
  const int32_t n = points.GetCount();
  // For example 0, 100, 250 becomes 0, 150 after the first point goes.
  if (index == 0 && n > 0) {
    // The new first point starts the route: every distance moves down by its old one.
    const double shift = Point(0)->distance;
    for (int32_t k = 0; k < n; ++k) Point(k)->distance -= shift;
  } else if (index < n) {
    RecomputeFrom(index);
  }
  delete point;
  MarkModified();
}

// A point not in this route gives index -1 and so kStatusUnknown.
void RouteImpl::DeletePoint(CRoutePoint* point, ErrorStatus status) {
  DeletePointAt(points.IndexOf(static_cast<const CRoutePoint*>(point)), status);
}

// The difference of the summed distances, in either order: with 0, 100, 250 the legs (2, 0) and
// (0, 2) both give 250.
double RouteImpl::GetLegDistance(int32_t i, int32_t j) const {
  return std::fabs(Point(j)->distance - Point(i)->distance);
}

double RouteImpl::GetLength() const {
  const int32_t n = points.GetCount();
  return n >= 2 ? GetLegDistance(0, n - 1) : 0.0;
}

// Gives 0 for an index out of range or when the neighbour asked for does not exist.
double RouteImpl::GetLegCourse(int32_t i, bool towardsPrevious) const {
  const int32_t other = towardsPrevious ? i - 1 : i + 1;
  if (i < 0 || i >= points.GetCount() || other < 0 || other >= points.GetCount()) return 0.0;
  return SceneCourse(Point(i)->position, Point(other)->position);
}

// Detached points keep their positions, so distances stay as they were.
void RouteImpl::DetachAllPoints() {
  for (int32_t i = 0; i < points.GetCount(); ++i) Point(i)->Attach(nullptr);
}

// Each point's route is cleared before deletion so its destructor only detaches from the waypoint.
void RouteImpl::DestroyPoints() {
  for (int32_t i = 0; i < points.GetCount(); ++i) {
    RoutePointImpl* point = Point(i);
    point->Attach(nullptr);
    point->route = nullptr;
    delete point;
  }
  points.Clear();
  pointNames.Forget();
}

// Points are rebuilt from the source; without withContents none is attached. Across managers a
// point is attached only to a mapped waypoint of this manager lying within kAttachTolerance of it.
// Distances are remeasured at the end rather than copied.
void RouteImpl::CopyPoints(const RouteImpl& source, bool withContents) {
  DestroyPoints();
  const int32_t n = source.points.GetCount();
  points.SetCapacity(n);
  for (int32_t i = 0; i < n; ++i) {
    const RoutePointImpl* from = source.Point(i);
    auto* point = new RoutePointImpl(from->position, from->radius);
    points.Append(static_cast<CRoutePoint*>(point));
    point->route = this;
    AssignText(point->name, StrView(from->name));
    if (!withContents || from->waypoint == nullptr) continue;
    WaypointImpl* target = from->waypoint;
    if (source.manager != manager) {
      target = dynamic_cast<WaypointImpl*>(manager->Mapped(from->waypoint));
      if (target == nullptr || target->manager != manager ||
          GreatCircleDistance(target->position, point->position) > kAttachTolerance) {
        continue;
      }
    }
    point->AttachLoaded(target);
  }
  RemeasureAll();
}

void RouteImpl::Assign(const CWaypointObject* source, bool withContents, ErrorStatus status) {
  *status = 0;
  if (ReadOnly()) {
    *status = kStatusReadOnly;
    return;
  }
  const auto* from = dynamic_cast<const RouteImpl*>(source);
  if (from == nullptr) {
    *status = kStatusUnknown;
    return;
  }
  if (from == this) return;
  AssignBase(*from);
  CopyPoints(*from, withContents);
}

int32_t RouteImpl::GetMemorySize(bool includeObject) const {
  int32_t bytes = StrMemory(name) + 4 * points.GetCount();
  for (int32_t i = 0; i < points.GetCount(); ++i) {
    bytes += StrMemory(Point(i)->name);
    if (includeObject) bytes += static_cast<int32_t>(sizeof(RoutePointImpl));
  }
  if (includeObject) bytes += static_cast<int32_t>(sizeof(*this));
  return bytes;
}

// A temporary route is destroyed by the manager before the read-only check applies.
void RouteImpl::Delete(ErrorStatus status) {
  *status = 0;
  if (IsTemporary()) {
    manager->DestroyTempRoute(this);
    return;
  }
  if (ReadOnly() || database == nullptr) {
    *status = kStatusReadOnly;
    return;
  }
  database->DestroyRoute(this);
}

}  // namespace vm

// Returns null when allocation fails; the point belongs to no route.
VMLIB_EXPORT CRoutePoint* RoutePointCreate(const WptPos3* position, float radius) {
  try {
    return new vm::RoutePointImpl(*position, radius);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
