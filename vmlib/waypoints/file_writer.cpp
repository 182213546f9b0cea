#include "waypoints/file_writer.h"

#include <algorithm>
#include <vector>

#include "platform/guid.h"
#include "vmlib/bmp.h"
#include "waypoints/file_format.h"
#include "waypoints/record_output.h"
#include "waypoints/store.h"
#include "waypoints/type_images.h"

namespace vm {
namespace {

constexpr uint8_t kExportFlags = kFileFlagReadOnly | kFileFlagExportMark;

int32_t CountOf(const CPointerList* list) { return list != nullptr ? list->GetCount() : 0; }

// The objects of a list lie scattered in memory: each loop over them asks
// for what it will read kAhead items before it reads it. Always inlined: a
// call the compiler finds without effect (a prefetch changes no memory)
// would be left out.
constexpr int32_t kAhead = 8;
template <class T>
[[gnu::always_inline]] inline void PrefetchObject(const T* object) {
  for (size_t at = 0; at < sizeof(T); at += 64)
    __builtin_prefetch(reinterpret_cast<const char*>(object) + at);
}
// The object at index i of list, when there is one.
template <class T>
[[gnu::always_inline]] inline void PrefetchItem(const CPointerList* list, int32_t i, T* (*as)(void*)) {
  if (i >= 0 && i < CountOf(list)) PrefetchObject(as(list->Get(i)));
}

class RecordWriter {
public:
  RecordWriter(CWaypointFileWriter* w, CStream* s, ErrorStatus status) : w_(w), out_(s, status) {}

  void Run() {
    if (w_->exportCopy)
      w_->exportGuids.Reset(static_cast<size_t>(CountOf(w_->types)) + CountOf(w_->waypoints) +
                            CountOf(w_->groups) + CountOf(w_->routes));
    WriteHeader();
    for (int32_t i = 0; i < CountOf(w_->types) && out_.ok(); ++i) WriteType(AsType(w_->types->Get(i)));
    const int32_t waypoints = CountOf(w_->waypoints);
    for (int32_t i = 0; i < waypoints && out_.ok(); ++i) {
      const auto ahead = [&](int32_t n) {
        return AsWaypoint(w_->waypoints->Get(std::min(i + n, waypoints - 1)));
      };
      PrefetchWaypoint(ahead(kAhead));
      PrefetchTexts(ahead(kAhead / 2));
      PrefetchTextBytes(ahead(kAhead / 4));
      WriteWaypoint(AsWaypoint(w_->waypoints->Get(i)));
    }
    for (int32_t i = 0; i < CountOf(w_->groups) && out_.ok(); ++i) WriteGroup(AsGroup(w_->groups->Get(i)));
    for (int32_t i = 0; i < CountOf(w_->routes) && out_.ok(); ++i) WriteRoute(AsRoute(w_->routes->Get(i)));
    out_.Flush();
  }

private:
  // Objects are known by their shared fields, which each record's writer
  // reaches from the object's own class without a run-time type test.
  //
  // The GUID a record is written with: a new one in an export, remembered
  // for the references that follow (an object of no database gets no
  // reference, so it is not entered).
  GUID RecordGuid(const ObjectFields& object) {
    if (!w_->exportCopy) return object.guid;
    GUID fresh;
    NewGuid(&fresh);
    if (object.database != nullptr) w_->exportGuids.Set(&object, fresh);
    return fresh;
  }
  // The GUID a reference to object is written with; false when no reference
  // is written (the object was not exported or belongs to no database). An
  // export answers from its table alone, without reading the object.
  bool ReferenceGuid(const ObjectFields* object, GUID* out) const {
    if (object == nullptr) return false;
    if (w_->exportCopy) {
      const GUID* fresh = w_->exportGuids.Find(object);
      if (fresh == nullptr) return false;
      *out = *fresh;
      return true;
    }
    if (object->database == nullptr) return false;
    *out = object->guid;
    return true;
  }
  // Waypoints are asked for in steps (the object, then the strings it points
  // to, then their bytes), and with the entry of the export table they use.
  [[gnu::always_inline]] void PrefetchWaypoint(const WaypointImpl* w) const {
    PrefetchObject(w);
    if (w_->exportCopy) w_->exportGuids.Prefetch(static_cast<const ObjectFields*>(w));
  }
  [[gnu::always_inline]] static void PrefetchTexts(const WaypointImpl* w) {
    __builtin_prefetch(w->name);
    if (w->subname != nullptr) __builtin_prefetch(w->subname);
  }
  [[gnu::always_inline]] static void PrefetchTextBytes(const WaypointImpl* w) {
    if (w->name != nullptr) __builtin_prefetch(w->name->text);
    if (w->subname != nullptr) __builtin_prefetch(w->subname->text);
  }
  [[gnu::always_inline]] void PrefetchReference(const ObjectFields* object) const {
    if (w_->exportCopy)
      w_->exportGuids.Prefetch(object);
    else
      __builtin_prefetch(object);
  }
  void Common(const ObjectFields& f) {
    out_.Guid(RecordGuid(f));
    out_.U32(f.created);
    out_.U32(f.modified);
  }

  void WriteHeader() {
    out_.Bytes(kWaypointFileMagic, kWaypointFileMagicSize);
    out_.U32(kWaypointFileVersion2);
    const uint8_t reserved[8] = {};
    out_.Bytes(reserved, sizeof reserved);
    out_.Guid(w_->databaseGuid);
    out_.U32(w_->version);
    out_.U32(w_->timeStamp);
    out_.I32(CountOf(w_->waypoints));
    out_.U16(static_cast<uint16_t>(CountOf(w_->types)));
    out_.U16(static_cast<uint16_t>(CountOf(w_->groups)));
    out_.U16(static_cast<uint16_t>(CountOf(w_->routes)));
    out_.U8(w_->exportCopy ? kExportFlags
                           : static_cast<uint8_t>((w_->exportable ? kFileFlagExportable : 0) |
                                                  (w_->readOnly ? kFileFlagReadOnly : 0)));
    out_.Text8(w_->name);
  }

  // B G R A: each pixel's value little-endian.
  void Pixels(const CBmp32* bmp) {
    if (bmp == nullptr) return;
    const int32_t width = bmp->GetWidth(), height = bmp->GetHeight();
    for (int32_t y = 0; y < height && out_.ok(); ++y) {
      const uint32_t* src = bmp->GetRow(y);
      for (int32_t x = 0; x < width; ++x) out_.U32(src[x]);
    }
  }
  // Sides and font sizes fit one byte: WaypointFileCheck saw to that.
  static uint8_t Side(const CBmp32* bmp, bool height) {
    return static_cast<uint8_t>(height ? BitmapHeight(bmp) : BitmapWidth(bmp));
  }
  static bool ColourPresent(uint32_t colour) { return (colour & 0x00FFFFFFu) != 0; }

  void WriteType(const TypeImpl* t) {
    Common(*t);
    out_.F32(t->hotspotX);
    out_.F32(t->hotspotY);
    out_.U8(Side(t->icon, false));
    out_.U8(Side(t->icon, true));
    out_.U8(Side(t->overlay, false));
    out_.U8(Side(t->overlay, true));
    out_.U8(static_cast<uint8_t>(t->nameFont.size));
    out_.U8(static_cast<uint8_t>(t->subnameFont.size));
    const bool nameColour = ColourPresent(t->nameColour);
    const bool subnameColour = ColourPresent(t->subnameColour);
    out_.U8(static_cast<uint8_t>((t->nameFont.style & 7) | ((t->subnameFont.style & 7) << 3) |
                                 (nameColour ? kTypeNameColourPresent : 0) |
                                 (subnameColour ? kTypeSubnameColourPresent : 0)));
    out_.U8(t->typeFlag == 1 ? 1 : 0);
    Pixels(t->icon);
    Pixels(t->overlay);
    out_.Text8(StrView(t->GetName()));
    if (nameColour) out_.U32(t->nameColour);
    if (subnameColour) out_.U32(t->subnameColour);
  }

  void WriteWaypoint(const WaypointImpl* w) {
    Common(*w);
    out_.F64(w->position.latitude);
    out_.F64(w->position.longitude);
    GUID typeGuid{};
    const bool hasType = w->type != nullptr && !w->type->IsDefaultType() && ReferenceGuid(w->type, &typeGuid);
    const int32_t linkCount = w->GetLinkCount();
    const bool hasSubname = w->subname != nullptr && w->subname->length > 0;
    const bool hasComment = w->comment != nullptr && w->comment->length > 0;
    // Value2 is "not set" when negative; a not-a-number read from a file is
    // written back as it came rather than lost.
    const bool hasValue2 = !(w->value2 < 0.0f);
    const uint8_t flagsA = static_cast<uint8_t>(
        (w->position.height != 0.0 ? kWptHeight : 0) | (hasSubname ? kWptSubname : 0) |
        (w->value1 != 0.0f ? kWptValue1 : 0) | (w->proximityDistance != 0.0f ? kWptProximity : 0) |
        (hasComment ? kWptComment : 0) | (hasType ? kWptType : 0) | (linkCount != 0 ? kWptLinks : 0) |
        (w->linkA != nullptr ? kWptLinkA : 0));
    const uint8_t flagsB =
        static_cast<uint8_t>((w->linkB != nullptr ? kWptLinkB : 0) |
                             (w->labelPosition != kFileDefaultLabelPosition ? kWptLabelPosition : 0) |
                             (hasValue2 ? kWptValue2 : 0) | (w->value3 != 0 ? kWptValue3 : 0));
    out_.U8(flagsA);
    out_.U8(flagsB);
    out_.Text8(StrView(w->name));
    if (flagsA & kWptHeight) out_.F64(w->position.height);
    if (flagsA & kWptSubname) out_.Text8(StrView(w->subname));
    if (flagsB & kWptLabelPosition) out_.U8(static_cast<uint8_t>(w->labelPosition));
    if (flagsA & kWptValue1) out_.F32(w->value1);
    if (flagsB & kWptValue2) out_.F32(w->value2);
    if (flagsA & kWptProximity) out_.F32(w->proximityDistance);
    if (flagsB & kWptValue3) out_.I32(w->value3);
    if (flagsA & kWptComment) out_.Text32(StrView(w->comment));
    if (flagsA & kWptType) out_.Guid(typeGuid);
    if (flagsA & kWptLinks) {
      out_.U8(static_cast<uint8_t>(linkCount));
      for (int32_t i = 0; i < linkCount; ++i) {
        const CWaypointLink* link = w->GetLink(i);
        out_.Text32(StrView(link->text1));
        out_.Text32(StrView(link->text2));
      }
    }
    if (flagsA & kWptLinkA) out_.U8(LinkIndex(w, w->linkA));
    if (flagsB & kWptLinkB) out_.U8(LinkIndex(w, w->linkB));
  }
  static uint8_t LinkIndex(const WaypointImpl* w, const CWaypointLink* link) {
    const int32_t i = w->IndexOfLink(link);
    return i >= 0 && i < kNoLinkIndex ? static_cast<uint8_t>(i) : kNoLinkIndex;
  }

  void WriteGroup(const GroupImpl* g) {
    Common(*g);
    members_.clear();
    const int32_t count = g->members.GetCount();
    for (int32_t i = 0; i < count; ++i) {
      if (i + kAhead < count) PrefetchReference(AsWaypoint(g->members.Get(i + kAhead)));
      GUID id;
      if (ReferenceGuid(AsWaypoint(g->members.Get(i)), &id)) members_.push_back(id);
    }
    out_.I32(static_cast<int32_t>(members_.size()));
    out_.Text8(StrView(g->GetName()));
    for (const GUID& id : members_) out_.Guid(id);
  }

  void WriteRoute(const RouteImpl* r) {
    Common(*r);
    out_.U16(static_cast<uint16_t>(r->points.GetCount()));
    out_.Text8(StrView(r->name));
    const int32_t count = r->points.GetCount();
    for (int32_t i = 0; i < count && out_.ok(); ++i) {
      if (i + 2 * kAhead < count) PrefetchObject(AsPoint(r->points.Get(i + 2 * kAhead)));
      if (i + kAhead < count) {
        const RoutePointImpl* ahead = AsPoint(r->points.Get(i + kAhead));
        if (ahead->waypoint != nullptr) PrefetchReference(ahead->waypoint);
        __builtin_prefetch(ahead->name);
      }
      if (i + kAhead / 2 < count) {
        const Str* name = AsPoint(r->points.Get(i + kAhead / 2))->name;
        if (name != nullptr) __builtin_prefetch(name->text);
      }
      const RoutePointImpl* p = AsPoint(r->points.Get(i));
      GUID id{};
      const bool attached = p->waypoint != nullptr && ReferenceGuid(p->waypoint, &id);
      const bool hasHeight = p->position.height != 0.0;
      out_.F64(p->position.latitude);
      out_.F64(p->position.longitude);
      out_.F32(p->radius);
      out_.U8(static_cast<uint8_t>((hasHeight ? kPointHeight : 0) | (attached ? kPointWaypoint : 0)));
      out_.Text8(StrView(p->name));
      if (hasHeight) out_.F64(p->position.height);
      if (attached) out_.Guid(id);
    }
  }

  CWaypointFileWriter* w_;
  RecordOutput out_;
  std::vector<GUID> members_;  // the member references of a group, reused
};

// Each array from its last item to its first.
bool AllExportable(const CPointerList* list) {
  for (int32_t i = CountOf(list) - 1; i >= 0; --i) {
    if (i >= kAhead) __builtin_prefetch(list->Get(i - kAhead));
    if (!ObjectOf(list->Get(i))->IsExportable()) return false;
  }
  return true;
}

bool Refuse(ErrorStatus status, int32_t code) {
  *status = code;
  return false;
}

// A type record the reader accepts: the icon checks, a name font size of 1
// to 255, a subname font size and overlay sides that fit their byte.
bool CheckType(const TypeImpl* t, ErrorStatus status) {
  if (!WPMCheckIcon(BitmapWidth(t->icon), BitmapHeight(t->icon), t->hotspotX, t->hotspotY, status) ||
      !WPMCheckFontSize(t->nameFont.size, status))
    return false;
  if (t->subnameFont.size < 0) return Refuse(status, kStatusFontTooSmall);
  if (t->subnameFont.size > 255) return WPMCheckFontSize(t->subnameFont.size, status);
  if (BitmapWidth(t->overlay) > 255 || BitmapHeight(t->overlay) > 255)
    return Refuse(status, kStatusIconTooLarge);
  return true;
}

}  // namespace

void WaypointFileCheck(const CWaypointFileWriter& writer, ErrorStatus status) {
  *status = 0;
  if (CountOf(writer.types) > kMaxFileObjects) return (void)Refuse(status, kStatusTooManyTypes);
  if (CountOf(writer.groups) > kMaxFileObjects) return (void)Refuse(status, kStatusTooManyGroups);
  if (CountOf(writer.routes) > kMaxFileObjects) return (void)Refuse(status, kStatusTooManyRoutes);
  if (CountOf(writer.waypoints) > kMaxFileWaypoints) return (void)Refuse(status, kStatusTooManyWaypoints);
  for (int32_t i = 0; i < CountOf(writer.types); ++i)
    if (!CheckType(AsType(writer.types->Get(i)), status)) return;
  for (int32_t i = 0; i < CountOf(writer.waypoints); ++i) {
    PrefetchItem(writer.waypoints, i + kAhead, AsWaypoint);
    if (AsWaypoint(writer.waypoints->Get(i))->GetLinkCount() > kMaxFileLinks)
      return (void)Refuse(status, kStatusTooManyLinks);
  }
  for (int32_t i = 0; i < CountOf(writer.groups); ++i)
    if (AsGroup(writer.groups->Get(i))->members.GetCount() > kMaxFileWaypoints)
      return (void)Refuse(status, kStatusTooManyWaypoints);
  for (int32_t i = 0; i < CountOf(writer.routes); ++i)
    if (AsRoute(writer.routes->Get(i))->points.GetCount() > kMaxFileObjects)
      return (void)Refuse(status, kStatusTooManyPoints);
}

void WaypointFileWriterBuild(const Str* name, const CPointerList* groups, CWaypointFileWriter* writer,
                             const GUID* databaseGuid, uint32_t version, uint32_t timeStamp, bool exportable,
                             bool readOnly, const CPointerList* types, const CPointerList* waypoints,
                             const CPointerList* routes, bool exportCopy, ErrorStatus status) {
  writer->exportGuids.Reset(0);
  writer->exportable = exportable ? 1 : 0;
  writer->groups = groups;
  writer->databaseGuid = *databaseGuid;
  writer->exportCopy = exportCopy ? 1 : 0;
  writer->name = std::string(StrView(name));
  writer->readOnly = readOnly ? 1 : 0;
  writer->routes = routes;
  writer->timeStamp = timeStamp;
  writer->types = types;
  writer->version = version;
  writer->waypoints = waypoints;
  *status = 0;
  if (exportCopy &&
      !(AllExportable(types) && AllExportable(waypoints) && AllExportable(groups) && AllExportable(routes))) {
    *status = kStatusNotExportable;
    return;
  }
  WaypointFileCheck(*writer, status);
}

void WaypointFileWrite(ErrorStatus status, CWaypointFileWriter* writer, CStream* stream) {
  // A file whose counts wrapped could not be read back: refuse it whole.
  WaypointFileCheck(*writer, status);
  if (*status != 0) return;
  RecordWriter(writer, stream, status).Run();
}

void WaypointFileWriteToFile(ErrorStatus status, CWaypointFileWriter* writer, const Str* path) {
  WaypointFileCheck(*writer, status);
  if (*status != 0) return;
  CBufferedFileStream stream(status, path, kStreamModeCreate, kDatabaseFileBuffer);
  if (*status != 0) return;
  stream.SetDeleteOnDestroy(true);
  WaypointFileWrite(status, writer, &stream);
  if (*status != 0) return;  // the stream deletes the file as it goes
  if (!stream.Close(status)) {
    int32_t ignored = 0;
    FileDelete(path, &ignored);
  }
}

}  // namespace vm
