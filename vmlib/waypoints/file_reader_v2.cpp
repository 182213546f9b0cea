// CWaypointReader2_0_0_0: the current format.
#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "vmlib/bmp.h"
#include "waypoints/file_format.h"
#include "waypoints/file_reader.h"
#include "waypoints/guid_order.h"
#include "waypoints/pending_references.h"
#include "waypoints/record_input.h"
#include "waypoints/text.h"

namespace vm {
namespace {

// Each section's message goes to SectionBracket::End, which is reached only after every record of
// that section has been read.
constexpr char kDuplicateType[] = "CWaypointReader2_0_0_0::Read: duplicate waypoint type GUID";
constexpr char kDuplicateWaypoint[] = "CWaypointReader2_0_0_0::Read: duplicate waypoint GUID";
constexpr char kDuplicateGroup[] = "CWaypointReader2_0_0_0::Read: duplicate waypoint group GUID";
constexpr char kDuplicateRoute[] = "CWaypointReader2_0_0_0::Read: duplicate waypoint route GUID";

// Four bytes per pixel, so a 32 x 32 icon takes 32 * 4 = 128 bytes a row and 4096 bytes in all.
constexpr int32_t kPixelBytes = 4;
constexpr int32_t kLinkMinBytes = 8;  // two string32 lengths

// The unique_ptr releases the bitmap through ObjectDelete rather than plain delete, including on
// each early nullptr return in ReadPixels.
struct BitmapDeleter {
  void operator()(CBmp32* b) const { ObjectDelete(b); }
};
using BitmapPtr = std::unique_ptr<CBmp32, BitmapDeleter>;

// width x height pixels, top row first, each the 32-bit value 0xAARRGGBB
// stored little-endian. Null after a failure.
BitmapPtr ReadPixels(RecordInput& in, int32_t width, int32_t height) {
  // Computed in 64 bits so that rowBytes * height cannot overflow before it is compared with what
  // remains.
  const int64_t rowBytes = static_cast<int64_t>(width) * kPixelBytes;
  // The whole image must fit in the remaining input before anything is allocated, so a large width
  // and height in a short stream fail here.
  if (!in.Check(rowBytes * height <= in.Remaining())) return nullptr;
  BitmapPtr bitmap(Bmp32Create(width, height, false));
  // A null bitmap means allocation failed, not bad input, so it throws instead of failing the
  // stream.
  if (bitmap == nullptr) throw std::bad_alloc();
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
  for (int32_t y = 0; y < height; ++y) {
    if (!in.Bytes(row.data(), rowBytes)) return nullptr;
    uint32_t* out = bitmap->GetRow(y);
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = &row[static_cast<size_t>(x) * kPixelBytes];
      // The top byte is widened first because shifting an int holding 128 or more left by 24
      // overflows a signed int; bytes 10 20 30 FF give 0xFF302010.
      out[x] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
  }
  return bitmap;
}

// The 24 bytes every record starts with.
struct Identity {
  GUID guid;
  uint32_t created;
  uint32_t modified;

  void ApplyTimes(ObjectFields& object) const {
    object.created = created;
    object.modified = modified;
  }
};

// Reads one stream into db_: the header, then the type, waypoint, group and route sections in that
// order. References between objects are not resolved here but are pushed onto pending_. Any read
// or check failure stops the run with in_ left failed.
class Reader {
public:
  Reader(DatabaseImpl& db, CStream* stream, PendingReferences& pending, ErrorStatus status)
      : db_(db), manager_(*db.manager), in_(stream, status), pending_(pending) {}

  void Run(DatabaseHeader* header, CProgress* progress) {
    // The writer puts the magic and version before these 8 bytes, so the stream must already be
    // past them.
    in_.Skip(8);  // reserved
    header->guid = in_.Guid();
    header->version = in_.U32();
    header->timeStamp = in_.U32();
    const int32_t waypointCount = in_.I32();
    const uint16_t typeCount = in_.U16();
    const uint16_t groupCount = in_.U16();
    const uint16_t routeCount = in_.U16();
    // Unknown flag bits are dropped rather than rejected.
    header->flags = in_.U8() & kFileFlagsKnown;
    header->name = in_.Text8();
    // Only the waypoint count is signed; the three 16-bit counts cannot be negative.
    if (!in_.Check(waypointCount >= 0 && waypointCount <= kMaxFileWaypoints)) return;

    // Summed in 64 bits; one step per record of every kind.
    ItemProgress steps(progress, int64_t{typeCount} + waypointCount + groupCount + routeCount);
    // The sections must come in the writer's order. A group count above the database's group limit
    // fails before any group is read.
    if (!ReadSection(db_.types, typeCount, kTypeFixedSize, kDuplicateType, steps, &Reader::ReadType) ||
        !ReadSection(db_.waypoints, waypointCount, kWaypointFixedSize, kDuplicateWaypoint, steps,
                     &Reader::ReadWaypoint) ||
        (groupCount > db_.groupLimit && !in_.Fail(kStatusTooManyGroups)) ||
        !ReadSection(db_.groups, groupCount, kGroupFixedSize, kDuplicateGroup, steps, &Reader::ReadGroup) ||
        !ReadSection(db_.routes, routeCount, kRouteFixedSize, kDuplicateRoute, steps, &Reader::ReadRoute))
      return;
    // Reached only when all four sections were read.
    steps.Done();
  }

private:
  // count records of one kind (each its fixed part and at least a name
  // length byte) appended inside one bracket of collection.
  template <class T>
  bool ReadSection(CPointerList& collection, int32_t count, int32_t fixedSize, const char* duplicateText,
                   ItemProgress& steps, bool (Reader::*readOne)(SectionBracket<T>&)) {
    // Each record needs at least fixedSize + 1 bytes, so a count the remaining input cannot hold
    // fails before the bracket is opened.
    if (!in_.Fits(count, fixedSize + 1)) return false;
    SectionBracket<T> section(collection, count);
    for (int32_t i = 0; i < count; ++i, steps.Step())
      if (!(this->*readOne)(section)) return false;
    section.End(duplicateText);
    return true;
  }

  bool ReadType(SectionBracket<TypeImpl>& section) {
    const Identity id = ReadIdentity();
    const float hotspotX = in_.F32();
    const float hotspotY = in_.F32();
    const uint8_t iconWidth = in_.U8(), iconHeight = in_.U8();
    const uint8_t overlayWidth = in_.U8(), overlayHeight = in_.U8();
    const uint8_t nameSize = in_.U8(), subnameSize = in_.U8();
    const uint8_t flagsA = in_.U8(), flagsB = in_.U8();
    // The sizes are checked only after they were actually read.
    if (!in_.ok()) return false;
    int32_t code = 0;
    if (!WPMCheckIcon(iconWidth, iconHeight, hotspotX, hotspotY, &code)) return in_.Fail(code);
    // A name font size of 0 is refused, as the writer's CheckType requires 1 to 255.
    if (nameSize < 1) return in_.Fail(kStatusFontTooSmall);
    const BitmapPtr icon = ReadPixels(in_, iconWidth, iconHeight);
    const BitmapPtr overlay = ReadPixels(in_, overlayWidth, overlayHeight);
    const std::string name = in_.Text8();
    const uint32_t nameColour = (flagsA & kTypeNameColourPresent) ? in_.U32() : kAbsentColour;
    const uint32_t subnameColour = (flagsA & kTypeSubnameColourPresent) ? in_.U32() : kAbsentColour;
    // A failed ReadPixels returns null and leaves in_ failed, which is caught here.
    if (!in_.ok()) return false;

    // The object is created and appended only after every field has been read and checked.
    auto* type = new TypeImpl(&manager_, &db_, id.guid);
    section.Append(type);
    // flagsA holds the name style in bits 0-2 and the subname style in bits 3-5: 0x1A gives name
    // style 2 and subname style 3.
    type->Build(icon.get(), overlay.get(), flagsB & 1, hotspotX, hotspotY, nameSize, flagsA & 7, nameColour,
                subnameSize, (flagsA >> 3) & 7, subnameColour);
    AssignText(type->name, name);
    id.ApplyTimes(*type);
    return true;
  }

  Identity ReadIdentity() {
    Identity id{};
    id.guid = in_.Guid();
    id.created = in_.U32();
    id.modified = in_.U32();
    return id;
  }

  // A value that must not be negative (not-a-number passes: it is kept as
  // it came).
  float NonNegative(float value) {
    // -0.0 also passes, since it is not less than zero.
    in_.Check(!(value < 0.0f));
    return value;
  }

  bool ReadWaypoint(SectionBracket<WaypointImpl>& section) {
    const Identity id = ReadIdentity();
    // Height stays 0 unless its flag is set, matching the writer, which omits a zero height.
    WptPos3 position{in_.F64(), in_.F64(), 0.0};
    const uint8_t a = in_.U8();
    const uint8_t b = in_.U8();
    const std::string name = in_.Text8();
    if (a & kWptHeight) position.height = in_.F64();
    const std::string subname = (a & kWptSubname) ? in_.Text8() : std::string();
    const int32_t label = (b & kWptLabelPosition) ? in_.U8() : kFileDefaultLabelPosition;
    // Label positions run from 0 to 8.
    in_.Check(label <= 8);
    const float value1 = (a & kWptValue1) ? NonNegative(in_.F32()) : 0.0f;
    // An absent value2 is -1, which the writer treats as not set.
    const float value2 = (b & kWptValue2) ? NonNegative(in_.F32()) : -1.0f;
    const float proximity = (a & kWptProximity) ? NonNegative(in_.F32()) : 0.0f;
    const int32_t value3 = (b & kWptValue3) ? in_.I32() : 0;
    const std::string comment = (a & kWptComment) ? in_.Text32() : std::string();
    const GUID typeGuid = (a & kWptType) ? in_.Guid() : GUID{};
    std::vector<std::pair<std::string, std::string>> links;
    if (a & kWptLinks) {
      const uint8_t linkCount = in_.U8();
      if (!in_.Fits(linkCount, kLinkMinBytes)) return false;
      links.reserve(linkCount);
      for (int32_t i = 0; i < linkCount && in_.ok(); ++i) {
        // The first text is read into a local because two Text32 calls as arguments of one call
        // could run in either order.
        std::string text1 = in_.Text32();
        links.emplace_back(std::move(text1), in_.Text32());
      }
    }
    const int32_t linkA = (a & kWptLinkA) ? in_.U8() : -1;
    const int32_t linkB = (b & kWptLinkB) ? in_.U8() : -1;
    // An index of -1 means absent; any other index must name one of the links just read.
    in_.Check(linkA < static_cast<int32_t>(links.size()) && linkB < static_cast<int32_t>(links.size()));
    if (!in_.ok()) return false;

    auto* waypoint = new WaypointImpl(&manager_, &db_, id.guid, position, nullptr);
    section.Append(waypoint);
    AssignText(waypoint->name, name);
    // An empty subname or comment stays null, as the writer writes none for empty text.
    if (!subname.empty()) waypoint->subname = StrNew(subname);
    if (!comment.empty()) waypoint->comment = StrNew(comment);
    waypoint->labelPosition = label;
    waypoint->value1 = value1;
    waypoint->value2 = value2;
    waypoint->proximityDistance = proximity;
    waypoint->value3 = value3;
    for (const auto& [text1, text2] : links) waypoint->AppendLoadedLink(text1, text2);
    if (linkA >= 0) waypoint->linkA = waypoint->GetLink(linkA);
    if (linkB >= 0) waypoint->linkB = waypoint->GetLink(linkB);
    id.ApplyTimes(*waypoint);
    // Only waypoints flagged with a type queue a type reference.
    if (a & kWptType) pending_.push_back(MakeTypeReference(id.guid, typeGuid));
    return true;
  }

  bool ReadGroup(SectionBracket<GroupImpl>& section) {
    const Identity id = ReadIdentity();
    const int32_t memberCount = in_.I32();
    if (!in_.Check(memberCount >= 0 && memberCount <= kMaxFileWaypoints)) return false;
    const std::string name = in_.Text8();
    if (!in_.Fits(memberCount, sizeof(GUID))) return false;
    std::vector<GUID> members(static_cast<size_t>(memberCount));
    // Reads the GUIDs as raw bytes in one call, after Fits confirmed they are there.
    if (!in_.Bytes(members.data(), int64_t{memberCount} * static_cast<int64_t>(sizeof(GUID)))) return false;
    // A member listed twice is one membership.
    const auto before = [](const GUID& x, const GUID& y) { return CompareGuids(x, y) < 0; };
    const auto same = [](const GUID& x, const GUID& y) { return CompareGuids(x, y) == 0; };
    std::sort(members.begin(), members.end(), before);
    // A member listed twice collapses to one entry: C A C becomes A C.
    members.erase(std::unique(members.begin(), members.end(), same), members.end());

    auto* group = new GroupImpl(&manager_, &db_, id.guid);
    section.Append(group);
    AssignText(group->name, name);
    id.ApplyTimes(*group);
    // EndLoading merges the members resolved into this bracket.
    group->members.BeginUpdate();
    // One pending reference is queued for each distinct member GUID.
    for (const GUID& member : members) pending_.push_back(MakeMemberReference(id.guid, member));
    return true;
  }

  bool ReadRoute(SectionBracket<RouteImpl>& section) {
    const Identity id = ReadIdentity();
    // A 16-bit count, so at most 65535 points.
    const uint16_t pointCount = in_.U16();
    const std::string name = in_.Text8();
    if (!in_.Fits(pointCount, kRoutePointFixedSize + 1)) return false;

    auto* route = new RouteImpl(&manager_, &db_, id.guid);
    section.Append(route);
    AssignText(route->name, name);
    id.ApplyTimes(*route);
    // Capacity is reserved once, after Fits has bounded pointCount.
    route->points.SetCapacity(pointCount);
    for (int32_t i = 0; i < pointCount; ++i) {
      WptPos3 at{in_.F64(), in_.F64(), 0.0};
      const float radius = in_.F32();
      const uint8_t flags = in_.U8();
      const std::string ownName = in_.Text8();
      if (flags & kPointHeight) at.height = in_.F64();
      const GUID waypoint = (flags & kPointWaypoint) ? in_.Guid() : GUID{};
      if (!in_.ok()) return false;
      RoutePointImpl* point = route->AppendLoadedPoint(at, radius, ownName);
      // The reference carries both the point's index and its pointer.
      if (flags & kPointWaypoint) pending_.push_back(MakePointReference(id.guid, i, point, waypoint));
    }
    // Measured once after all points are in, rather than after each append.
    route->RemeasureAll();
    return true;
  }

  DatabaseImpl& db_;
  ManagerImpl& manager_;
  RecordInput in_;
  PendingReferences& pending_;
};

}  // namespace

// pending is dereferenced, so it must not be null; each call builds a fresh Reader.
void CWaypointReader2_0_0_0::Read(CStream* stream, DatabaseHeader* header, PendingReferences* pending,
                                  CProgress* progress, ErrorStatus status) {
  Reader(db_, stream, *pending, status).Run(header, progress);
}

}  // namespace vm
