// Old databases described in the tests, the observers of a run that record
// what they are told, and the archive read back through the library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "jetwrite/jet_database.h"
#include "library_binding.h"
#include "library_status.h"
#include "message_box.h"
#include "run_observer.h"
#include "support/test_support.h"
#include "vmlib/backup.h"
#include "vmlib/tracks.h"
#include "vmlib/waypoints.h"

namespace convtest {

namespace fs = std::filesystem;
using jetwrite::ColumnType;
using jetwrite::kNull;
using jetwrite::Value;
using Row = std::vector<Value>;

// The default type's pictures of the source tree.
inline fs::path ImagesFolder() { return VM_CONVERTER_IMAGES_DIR; }

// A suite of tests on the library: it is bound once for the suite, as a
// program binds it once for its life.
class LibraryTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { binding_ = new conv::LibraryBinding; }
  static void TearDownTestSuite() {
    delete binding_;
    binding_ = nullptr;
  }
  static const conv::GeodesyGlobals& geodesy() { return binding_->geodesy(); }

  inline static conv::LibraryBinding* binding_ = nullptr;
};

inline Value I(int64_t v) { return v; }
inline Value S(std::string s) { return s; }

// The old program's tables, row by row. A table named in omit is left out of
// the file, and a column named in omitColumns ("Waypoints.Latitude") out of
// its table, values and all; the datum tables start with WGS-84 as key 1,
// the GPS datum.
struct SourceRows {
  std::vector<Row> types;        // Type, Description, Icon
  std::vector<Row> groups;       // Group, Description
  std::vector<Row> waypoints;    // Waypoint, Type, Description, Latitude, Longitude, Datum, Group
  std::vector<Row> routes;       // Route, Description
  std::vector<Row> routePoints;  // Route, Waypoint
  std::vector<Row> tracks;       // Track, Description
  std::vector<Row> trackData;    // Track, Date, Latitude, Longitude
  std::vector<Row> datums = {
      {I(1), S("WGS-84"), I(1), 0.0, 0.0, 0.0}};                    // Datum, Description, Ellipse, x, y, z
  std::vector<Row> ellipsoids = {{I(1), 6378137.0, 6356752.3142}};  // Ellipse, Majoraxis, Minoraxis
  std::vector<Row> system = {{I(1)}};                               // GPS datum
  std::set<std::string> omit;
  std::set<std::string> omitColumns;
  bool memoDescriptions = false;  // Waypoints.Description as a memo (longer than 255)
};

inline fs::path WriteSource(const fs::path& file, const SourceRows& sourceRows) {
  jetwrite::Database db;
  auto table = [&](const char* name, std::vector<jetwrite::Column> columns, const std::vector<Row>& rows) {
    if (sourceRows.omit.count(name) != 0) return;
    std::vector<bool> kept;
    std::vector<jetwrite::Column> written;
    for (jetwrite::Column& c : columns) {
      kept.push_back(sourceRows.omitColumns.count(std::string(name) + "." + c.name) == 0);
      if (kept.back()) written.push_back(std::move(c));
    }
    jetwrite::Table& t = db.AddTable(name, std::move(written));
    for (const Row& r : rows) {
      Row values;
      for (size_t i = 0; i < r.size(); ++i)
        if (i >= kept.size() || kept[i]) values.push_back(r[i]);
      t.AddRow(values);
    }
  };
  const ColumnType text = ColumnType::Text;
  table("Waypoint types", {{"Type", ColumnType::Long}, {"Description", text, 50}, {"Icon", text, 255}},
        sourceRows.types);
  table("Waypoint groups", {{"Group", ColumnType::Long}, {"Description", text, 50}}, sourceRows.groups);
  table("Waypoints",
        {{"Waypoint", ColumnType::Long},
         {"Type", ColumnType::Long},
         {"Description", sourceRows.memoDescriptions ? ColumnType::Memo : text, 50},
         {"Latitude", ColumnType::Double},
         {"Longitude", ColumnType::Double},
         {"Datum", ColumnType::Long},
         {"Group", ColumnType::Long}},
        sourceRows.waypoints);
  table("Routes", {{"Route", ColumnType::Long}, {"Description", text, 50}}, sourceRows.routes);
  table("Route points", {{"Route", ColumnType::Long}, {"Waypoint", ColumnType::Long}},
        sourceRows.routePoints);
  table("Tracks", {{"Track", ColumnType::Long}, {"Description", text, 50}}, sourceRows.tracks);
  table("Track data",
        {{"Track", ColumnType::Long},
         {"Date", ColumnType::DateTime},
         {"Latitude", ColumnType::Double},
         {"Longitude", ColumnType::Double}},
        sourceRows.trackData);
  table("Datums",
        {{"Datum", ColumnType::Long},
         {"Description", text, 50},
         {"Ellipse", ColumnType::Long},
         {"x", ColumnType::Double},
         {"y", ColumnType::Double},
         {"z", ColumnType::Double}},
        sourceRows.datums);
  table("Ellipsoids",
        {{"Ellipse", ColumnType::Long}, {"Majoraxis", ColumnType::Double}, {"Minoraxis", ColumnType::Double}},
        sourceRows.ellipsoids);
  table("System", {{"GPS datum", ColumnType::Long}}, sourceRows.system);
  db.Write(file);
  return file;
}

inline std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything a front end is told during a run, in order.
class Recorder : public conv::ProgressDisplay, public conv::MessagePresenter, public conv::EventPump {
public:
  struct Message {
    conv::MessageType type;
    std::string text;
    uint32_t buttons;
  };
  void SetPartLabel(std::string_view text) override { labels.emplace_back(text); }
  void SetPartProgress(int percent) override { part.push_back(percent); }
  void SetTotalProgress(int percent) override { total.push_back(percent); }
  conv::ModalResult ShowMessage(std::string_view text, conv::MessageType type, uint32_t buttons) override {
    messages.push_back({type, std::string(text), buttons});
    return conv::kButtonOK;
  }
  void ProcessPendingEvents() override { ++pumps; }

  std::vector<std::string> labels;
  std::vector<int> part, total;
  std::vector<Message> messages;
  int pumps = 0;
};

// The objects handed to the archive writer, read while they live.
struct TypeSeen {
  std::string name;
  int32_t width = 0, height = 0;
  float hotspotX = 0, hotspotY = 0;
  std::vector<uint32_t> icon;  // 0xAARRGGBB, rows top-down
  std::vector<uint32_t> overlay;
  uint8_t typeFlag = 0;
};
struct WaypointSeen {
  std::string name;
  double latitude = 0, longitude = 0, height = 0;
  int type = -1;  // index into the types seen; -1 for the manager's default type
};
struct GroupSeen {
  std::string name;
  std::vector<int> members;  // indexes into the waypoints seen, in group order
};
struct RoutePointSeen {
  int waypoint = -1;
  float radius = 0;
};
struct RouteSeen {
  std::string name;
  std::vector<RoutePointSeen> points;
};
struct ContentsSeen {
  bool listsReverseTheDatabase = true;
  std::vector<TypeSeen> types;  // in list order
  std::vector<WaypointSeen> waypoints;
  std::vector<GroupSeen> groups;
  std::vector<RouteSeen> routes;
  std::vector<fs::path> trackFiles;
  std::vector<uint32_t> defaultIcon;

  // The waypoint of a name; -1 when none, or when several have it.
  int WaypointNamed(const std::string& name) const {
    int found = -1;
    for (size_t i = 0; i < waypoints.size(); ++i) {
      if (waypoints[i].name != name) continue;
      if (found >= 0) return -1;
      found = static_cast<int>(i);
    }
    return found;
  }
  const GroupSeen* GroupNamed(const std::string& name) const {
    for (const GroupSeen& g : groups)
      if (g.name == name) return &g;
    return nullptr;
  }
};

inline std::vector<uint32_t> Pixels(const CBmp32* bitmap) {
  std::vector<uint32_t> pixels;
  if (bitmap == nullptr) return pixels;
  for (int32_t y = 0; y < bitmap->GetHeight(); ++y) {
    const uint32_t* row = bitmap->GetRow(y);
    pixels.insert(pixels.end(), row, row + bitmap->GetWidth());
  }
  return pixels;
}

inline ContentsSeen Snapshot(const conv::ArchiveContents& c) {
  ContentsSeen seen;
  const CWaypointDatabase& db = c.database;
  auto reversed = [&](auto& list, int32_t count, auto get) {
    if (list.GetCount() != count) return false;
    for (int32_t i = 0; i < count; ++i)
      if (list.Get(i) != get(count - 1 - i)) return false;
    return true;
  };
  seen.listsReverseTheDatabase =
      reversed(c.groups, db.GetGroupCount(), [&](int32_t i) { return db.GetGroup(i); }) &&
      reversed(c.routes, db.GetRouteCount(), [&](int32_t i) { return db.GetRoute(i); }) &&
      reversed(c.types, db.GetTypeCount(), [&](int32_t i) { return db.GetType(i); }) &&
      reversed(c.waypoints, db.GetWaypointCount(), [&](int32_t i) { return db.GetWaypoint(i); });
  std::map<const void*, int> typeIndex, waypointIndex;
  for (int32_t i = 0; i < c.types.GetCount(); ++i) {
    const CWaypointType* t = c.types.Get(i);
    typeIndex[t] = i;
    seen.types.push_back({std::string(conv::StrText(t->GetName())), t->GetIcon()->GetWidth(),
                          t->GetIcon()->GetHeight(), t->GetHotspotX(), t->GetHotspotY(), Pixels(t->GetIcon()),
                          Pixels(t->GetOverlay()), t->GetTypeFlag()});
  }
  for (int32_t i = 0; i < c.waypoints.GetCount(); ++i) {
    const CWaypoint* w = c.waypoints.Get(i);
    waypointIndex[w] = i;
    const auto t = typeIndex.find(w->GetType());
    seen.waypoints.push_back({std::string(conv::StrText(w->GetName())), w->GetLatitude(), w->GetLongitude(),
                              w->GetHeight(), t == typeIndex.end() ? -1 : t->second});
  }
  for (int32_t i = 0; i < c.groups.GetCount(); ++i) {
    const CWaypointGroup* g = c.groups.Get(i);
    GroupSeen group{std::string(conv::StrText(g->GetName())), {}};
    for (int32_t m = 0; m < g->GetWaypointCount(); ++m)
      group.members.push_back(waypointIndex.at(g->GetWaypoint(m)));
    seen.groups.push_back(group);
  }
  for (int32_t i = 0; i < c.routes.GetCount(); ++i) {
    const CWaypointRoute* r = c.routes.Get(i);
    RouteSeen route{std::string(conv::StrText(r->GetName())), {}};
    for (int32_t p = 0; p < r->GetPointCount(); ++p) {
      const CRoutePoint* point = r->GetPoint(p);
      route.points.push_back({waypointIndex.at(point->GetWaypoint()), point->GetRadius()});
    }
    seen.routes.push_back(route);
  }
  seen.trackFiles = c.trackFiles;
  seen.defaultIcon = Pixels(db.GetManager()->GetDefaultType()->GetIcon());
  return seen;
}

// One track file of an archive, taken out of its file record and loaded.
struct TrackRead {
  std::string entry;  // the directory's name for it: the track's name
  std::string file;   // the file record's name: the file's name without folder
  std::string name;   // the track's name inside
  std::vector<TrackPoint> points;
  bool hasTimes = false;
};
struct ArchiveRead {
  bool opened = false;
  int32_t status = 0;
  int32_t contents = 0;
  uint8_t kind = 0xFF;
  int64_t databaseOffset = 0, databaseSize = 0;
  std::vector<TrackRead> tracks;
};

// A file record: uint32 name length, the name, then the file's bytes; the
// directory entry points at the length and counts the bytes only.
inline bool FileRecord(const std::string& archive, int64_t offset, int64_t size, std::string& name,
                       std::string& bytes) {
  if (offset < 0 || static_cast<uint64_t>(offset) + 4 > archive.size()) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(archive.data()) + offset;
  const uint32_t length = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  const uint64_t start = static_cast<uint64_t>(offset) + 4 + length;
  if (size < 0 || start + static_cast<uint64_t>(size) > archive.size()) return false;
  name = archive.substr(static_cast<size_t>(offset) + 4, length);
  bytes = archive.substr(static_cast<size_t>(start), static_cast<size_t>(size));
  return true;
}

inline ArchiveRead ReadArchive(const fs::path& archive, const fs::path& scratch) {
  ArchiveRead read;
  conv::ObjectPtr<CNavBackup> backup(
      NavBackupCreate(conv::OwnedStr(archive.string()), 0, nullptr, &read.status));
  if (!backup) return read;
  read.opened = true;
  read.contents = backup->GetContents();
  read.kind = backup->GetKind();
  read.databaseOffset = backup->GetDatabaseOffset();
  read.databaseSize = backup->GetDatabaseSize();
  const std::string bytes = FileBytes(archive);
  fs::create_directories(scratch);
  for (int32_t i = 0; i < backup->GetTrackCount(); ++i) {
    CNavBackupItem* item = backup->GetTrack(i);
    TrackRead t;
    t.entry = std::string(conv::StrText(item->GetName()));
    std::string content;
    EXPECT_TRUE(FileRecord(bytes, item->GetOffset(), item->GetSize(), t.file, content)) << t.entry;
    const fs::path copy = scratch / ("track" + std::to_string(i) + ".trk");
    std::ofstream(copy, std::ios::binary) << content;
    int32_t err = 0;
    conv::ObjectPtr<CNavTrack> track(NavTrackCreate2(conv::OwnedStr(copy.string()), &err));
    EXPECT_EQ(err, 0) << t.entry;
    if (track) {
      t.name = std::string(conv::StrText(track->GetName()));
      t.hasTimes = track->HasTimes();
      for (int32_t p = 0; p < track->GetPointCount(); ++p) t.points.push_back(*track->GetPoint(p));
    }
    read.tracks.push_back(std::move(t));
  }
  return read;
}

}  // namespace convtest
