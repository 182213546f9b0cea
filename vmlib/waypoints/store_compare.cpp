/*
 * Decides whether two waypoint managers hold the same stored contents by comparing types, groups,
 * waypoints and routes, stopping at the first difference. One template walks each registry index
 * by index and hands each pair of entries to a predicate for that kind. Objects match on GUID,
 * name and, when backed by a database, their times. References to other objects, such as a
 * waypoint's type, a group's members or a route point's waypoint, are compared by GUID, so the two
 * managers never need to share pointers.
 */
#include "waypoints/store_compare.h"

#include <cmath>
#include <cstring>

#include "core/str_internal.h"

namespace vm {
namespace {

bool SameGuid(const GUID* a, const GUID* b) {
  // Two null GUIDs are equal, and a null GUID never equals a non-null one; otherwise the raw bytes
  // decide.
  if (a == nullptr || b == nullptr) return a == b;
  return std::memcmp(a, b, sizeof(GUID)) == 0;
}
// Strings are compared through their views, so content decides, not pointer identity.
bool SameStr(const Str* a, const Str* b) { return StrView(a) == StrView(b); }
// Equal values; not-a-number equals itself, as the file keeps it.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
// Both positions are dereferenced unchecked, so callers must pass non-null pointers.
bool SamePosition(const WptPos3* a, const WptPos3* b) {
  return Same(a->latitude, b->latitude) && Same(a->longitude, b->longitude) && Same(a->height, b->height);
}
// No bitmap and a bitmap without pixels are the same picture: a file keeps
// only the sides.
bool SameBitmap(const CBmp32* a, const CBmp32* b) {
  const auto empty = [](const CBmp32* x) {
    return x == nullptr || x->GetWidth() == 0 || x->GetHeight() == 0;
  };
  if (empty(a) || empty(b)) return empty(a) && empty(b);
  return a->IsEqual(b);
}

// GUID, name, and the times of objects that a file stores.
bool SameObject(const CWaypointObject* a, const CWaypointObject* b) {
  if (!SameGuid(a->GetGUID(), b->GetGUID()) || !SameStr(a->GetName(), b->GetName())) return false;
  // When a has no database, b must also lack one and the times are ignored; otherwise the created
  // and modified times decide.
  if (a->GetDatabase() == nullptr) return b->GetDatabase() == nullptr;
  return a->GetCreated() == b->GetCreated() && a->GetModified() == b->GetModified();
}

// Colours as the file keeps them: black of any alpha is opaque black.
bool SameColour(uint32_t a, uint32_t b) {
  // Example: 0x00000000 and 0x80000000 have no colour bits, both become 0xFF000000 and compare
  // equal; 0x00FF0000 and 0xFFFF0000 keep their alpha and differ.
  const auto filed = [](uint32_t c) { return (c & 0x00FFFFFFu) != 0 ? c : 0xFF000000u; };
  return filed(a) == filed(b);
}

bool SameType(const CWaypointType* a, const CWaypointType* b) {
  return SameObject(a, b) && a->GetTypeFlag() == b->GetTypeFlag() &&
         a->GetNameFontSize() == b->GetNameFontSize() && a->GetNameFontStyle() == b->GetNameFontStyle() &&
         a->GetSubnameFontSize() == b->GetSubnameFontSize() &&
         a->GetSubnameFontStyle() == b->GetSubnameFontStyle() &&
         SameColour(a->GetNameColour(), b->GetNameColour()) &&
         SameColour(a->GetSubnameColour(), b->GetSubnameColour()) &&
         Same(a->GetHotspotX(), b->GetHotspotX()) && Same(a->GetHotspotY(), b->GetHotspotY()) &&
         SameBitmap(a->GetIcon(), b->GetIcon()) && SameBitmap(a->GetOverlay(), b->GetOverlay());
}

bool SameGroup(const CWaypointGroup* a, const CWaypointGroup* b) {
  // Members are matched by GUID in order, so the same waypoints in another order make the groups
  // differ.
  if (!SameObject(a, b) || a->GetWaypointCount() != b->GetWaypointCount()) return false;
  for (int32_t i = 0; i < a->GetWaypointCount(); ++i)
    if (!SameGuid(a->GetWaypoint(i)->GetGUID(), b->GetWaypoint(i)->GetGUID())) return false;
  return true;
}

// Finds a link by pointer among the waypoint's own links, returning -1 when it is absent or null,
// so links from two managers can be matched by slot.
int32_t LinkIndex(const CWaypoint* w, const CWaypointLink* link) {
  for (int32_t i = 0; i < w->GetLinkCount(); ++i)
    if (w->GetLink(i) == link) return i;
  return -1;
}

bool SameWaypoint(const CWaypoint* a, const CWaypoint* b) {
  if (!SameObject(a, b) || !SamePosition(a->GetPosition(), b->GetPosition()) ||
      !SameStr(a->GetSubname(), b->GetSubname()) || a->GetLabelPosition() != b->GetLabelPosition() ||
      !Same(a->GetValue1(), b->GetValue1()) || !Same(a->GetValue2(), b->GetValue2()) ||
      !Same(a->GetProximityDistance(), b->GetProximityDistance()) || a->GetValue3() != b->GetValue3() ||
      !SameStr(a->GetComment(), b->GetComment()) ||
      !SameGuid(a->GetType()->GetGUID(), b->GetType()->GetGUID()) || a->GetLinkCount() != b->GetLinkCount() ||
      LinkIndex(a, a->GetLinkA()) != LinkIndex(b, b->GetLinkA()) ||
      LinkIndex(a, a->GetLinkB()) != LinkIndex(b, b->GetLinkB()))
    return false;
  // The link counts are already known to be equal, so index i is valid in b.
  for (int32_t i = 0; i < a->GetLinkCount(); ++i) {
    if (!SameStr(a->GetLink(i)->text1, b->GetLink(i)->text1) ||
        !SameStr(a->GetLink(i)->text2, b->GetLink(i)->text2))
      return false;
  }
  return true;
}

bool SamePoint(const CRoutePoint* a, const CRoutePoint* b) {
  const CWaypoint* wa = a->GetWaypoint();
  const CWaypoint* wb = b->GetWaypoint();
  return Same(a->GetDistanceFromStart(), b->GetDistanceFromStart()) &&
         SameStr(a->GetOwnName(), b->GetOwnName()) && SamePosition(a->GetPosition(), b->GetPosition()) &&
         Same(a->GetRadius(), b->GetRadius()) &&
         SameGuid(wa != nullptr ? wa->GetGUID() : nullptr, wb != nullptr ? wb->GetGUID() : nullptr);
}

bool SameRoute(const CWaypointRoute* a, const CWaypointRoute* b) {
  if (!SameObject(a, b) || a->GetPointCount() != b->GetPointCount()) return false;
  for (int32_t i = 0; i < a->GetPointCount(); ++i)
    if (!SamePoint(a->GetPoint(i), b->GetPoint(i))) return false;
  return true;
}

// Registry order is GUID order, so equal contents line up index by index.
template <class GetA, class GetB, class Same>
bool SameRegistry(int32_t countA, int32_t countB, GetA getA, GetB getB, Same same) {
  // Differing counts fail at once, and two empty registries are equal.
  if (countA != countB) return false;
  for (int32_t i = 0; i < countA; ++i)
    if (!same(getA(i), getB(i))) return false;
  return true;
}

}  // namespace

bool SameStoreContents(const CWaypointManager* a, const CWaypointManager* b) {
  // The && chain short-circuits, so later registries are not read once an earlier one differs.
  return SameRegistry(
             a->GetTypeCount(), b->GetTypeCount(), [&](int32_t i) { return a->GetType(i); },
             [&](int32_t i) { return b->GetType(i); }, SameType) &&
         SameRegistry(
             a->GetGroupCount(), b->GetGroupCount(), [&](int32_t i) { return a->GetGroup(i); },
             [&](int32_t i) { return b->GetGroup(i); }, SameGroup) &&
         SameRegistry(
             a->GetWaypointCount(), b->GetWaypointCount(), [&](int32_t i) { return a->GetWaypoint(i); },
             [&](int32_t i) { return b->GetWaypoint(i); }, SameWaypoint) &&
         SameRegistry(
             a->GetRouteCount(), b->GetRouteCount(), [&](int32_t i) { return a->GetRoute(i); },
             [&](int32_t i) { return b->GetRoute(i); }, SameRoute);
}

}  // namespace vm
