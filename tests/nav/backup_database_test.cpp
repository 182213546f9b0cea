// The embedded waypoint database: an export of the four lists with new
// GUIDs, opened in place through the waypoint store's reader.
#include <ctime>

#include "nav/backup_fixtures.h"
#include "vmlib/bmp.h"
#include "vmlib/guid.h"
#include "vmlib/waypoints.h"

namespace backuptest {
namespace {

// Compares all 16 bytes of two GUIDs.
bool Same(const GUID* a, const GUID* b) { return std::memcmp(a, b, 16) == 0; }

// Builds an exportable database with one type, three waypoints, one group and one route. The four
// lists hold only what is exported, so "hidden" belongs to the group and route but not to the
// waypoint list.
class EmbeddedDatabase : public ::testing::Test {
protected:
  void SetUp() override {
    Owned<CBmp32> icon(Bmp32Create(4, 4, false)), overlay(Bmp32Create(2, 2, false));
    icon->Fill(0xFF112233u);
    overlay->Fill(0x80445566u);
    manager.reset(WaypointManagerCreate(icon.get(), overlay.get(), 0, 1.0f, 1.0f, S("Tahoma"), 10, 0,
                                        0xFF000000u, 8, 0, 0xFF000000u, 5));
    ASSERT_NE(manager, nullptr);
    // The third argument is true here, while the database made with false in the failure test
    // stops the archive.
    db = manager->CreateDatabase(S("Source"), 0x01000000, true);
    Owned<CBmp32> typeIcon(Bmp32Create(2, 1, false)), typeOverlay(Bmp32Create(1, 1, false));
    typeIcon->GetRow(0)[0] = 0xAABBCCDDu;
    typeIcon->GetRow(0)[1] = 0x01020304u;
    typeOverlay->GetRow(0)[0] = 0xFFFFFFFFu;
    // The fields use distinct values, so a swap between name and subname shows up in the read-back
    // checks.
    type = db->CreateType(typeIcon.get(), typeOverlay.get(), 1, 0.5f, 0.0f, 9, 1, 0xFF00FF00u, 7, 2,
                          0xFF000000u);
    int32_t err = 0;
    type->SetName(S("Buoy"), &err);
    const WptPos3 a{0.9, 0.08, 12.5}, b{0.91, 0.09, 0.0}, c{0.92, 0.1, 0.0};
    typed = db->CreateWaypoint(&a, type);
    typed->SetName(S("Typed"), &err);
    typed->SetComment(S("a comment"), &err);
    plain = db->CreateWaypoint(&b, nullptr);
    plain->SetName(S("Plain"), &err);
    hidden = db->CreateWaypoint(&c, nullptr);  // not exported
    group = db->CreateGroup();
    group->SetName(S("G"), &err);
    group->AddWaypoint(typed, &err);
    // Puts the unexported waypoint in the group and the route, so the export must handle
    // references to it.
    group->AddWaypoint(hidden, &err);
    route = db->CreateRoute();
    route->SetName(S("R"), &err);
    route->AppendWaypoint(typed, 50.0f, &err);
    route->AppendWaypoint(hidden, 25.0f, &err);
    ASSERT_EQ(err, 0);
    types.reset(WaypointTypeListCreate());
    waypoints.reset(WaypointListCreate());
    groups.reset(WaypointGroupListCreate());
    routes.reset(WaypointRouteListCreate());
    types->Add(type);
    waypoints->Add(typed);
    waypoints->Add(plain);
    groups->Add(group);
    routes->Add(route);
  }

  // Writes an archive with the database and track flags set, with the four lists as the database's
  // contents.
  void Write(const std::string& path, const std::vector<std::string>& tracks, int32_t* err) {
    NavBackupWrite(S(path), kBackupDatabase | kBackupTracks, 0, S(""), groups.get(), routes.get(),
                   types.get(), waypoints.get(), Paths(tracks).get(), nullptr, nullptr, nullptr, nullptr,
                   err);
  }

  Owned<CWaypointManager> manager;
  CWaypointDatabase* db = nullptr;
  CWaypointType* type = nullptr;
  CWaypoint *typed = nullptr, *plain = nullptr, *hidden = nullptr;
  CWaypointGroup* group = nullptr;
  CWaypointRoute* route = nullptr;
  Owned<CWaypointTypeList> types;
  Owned<CWaypointList> waypoints;
  Owned<CWaypointGroupList> groups;
  Owned<CWaypointRouteList> routes;
};

TEST_F(EmbeddedDatabase, TheConvertersArchiveOpensWithTheEmbeddedDatabaseAndTracks) {
  vmtest::TempDir dir;
  MakeTrack(dir.str() + "/t.trk", "T");
  const std::string path = dir.str() + "/Ankrum3.a4db";
  int32_t err = -1;
  // Reads the clock before and after the write to bracket the stamp inside the archive.
  const uint32_t before = static_cast<uint32_t>(std::time(nullptr) - 946684800);
  Write(path, {dir.str() + "/t.trk"}, &err);
  const uint32_t after = static_cast<uint32_t>(std::time(nullptr) - 946684800);
  ASSERT_EQ(err, 0);
  const auto bytes = ReadFile(path);
  const Directory d = ReadDirectory(bytes);
  EXPECT_EQ(d.embeddedOffset, 26);
  EXPECT_EQ(d.dbFileOffset, 0);
  // The database starts at 26, and the first track follows directly after it.
  EXPECT_EQ(d.tracks.at(0).offset, 26 + d.embeddedSize) << "tracks follow the database";

  Owned<CNavBackup> b(NavBackupCreate(S(path), 0, nullptr, &err));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetContents(), 0x22);
  EXPECT_EQ(b->GetDatabaseOffset(), 26);
  EXPECT_EQ(b->GetDatabaseSize(), d.embeddedSize);
  EXPECT_FALSE(b->GetTrack(0)->GetSelected());
  b->RestoreDatabaseFile(S(dir.str() + "/x.wpt"), &err);
  EXPECT_EQ(err, 0x1001F) << "an embedded database is not a file to restore";

  // The stamp of the export, which the store does not show.
  Reader r{bytes, 26 + 44};
  // Reads the stamp 44 bytes into the embedded database.
  const uint32_t stamp = r.u32();
  EXPECT_GE(stamp, before);
  // The extra second allows for the clock ticking between the write and the second reading.
  EXPECT_LE(stamp, after + 1);
  EXPECT_EQ(bytes[26 + 58], 6) << "read-only and export mark";

  // Opened in place, beside the database it came from: every object has a
  // new GUID, so nothing clashes.
  CWaypointDatabase* in = manager->OpenDatabase(S(path), b->GetDatabaseOffset(), &err);
  ASSERT_EQ(err, 0);
  ASSERT_NE(in, nullptr);
  EXPECT_FALSE(Same(in->GetGUID(), db->GetGUID())) << "a new database GUID";
  EXPECT_EQ(*in->GetVersion(), 0x01000000u);
  // The source was named "Source", but the opened copy has an empty name.
  EXPECT_EQ(T(in->GetName()), "");
  EXPECT_TRUE(in->IsReadOnly());
  EXPECT_FALSE(in->IsExportable());

  ASSERT_EQ(in->GetTypeCount(), types->GetCount());
  CWaypointType* t = in->GetType(0);
  EXPECT_FALSE(Same(t->GetGUID(), type->GetGUID()));
  EXPECT_EQ(T(t->GetName()), "Buoy");
  EXPECT_EQ(t->GetTypeFlag(), 1);
  EXPECT_EQ(t->GetHotspotX(), 0.5f);
  EXPECT_EQ(t->GetHotspotY(), 0.0f);
  EXPECT_EQ(t->GetNameFontSize(), 9);
  EXPECT_EQ(t->GetNameFontStyle(), 1);
  EXPECT_EQ(t->GetSubnameFontSize(), 7);
  EXPECT_EQ(t->GetSubnameFontStyle(), 2);
  EXPECT_EQ(t->GetNameColour(), 0xFF00FF00u);
  EXPECT_EQ(t->GetSubnameColour(), 0xFF000000u);
  EXPECT_TRUE(t->GetIcon()->IsEqual(type->GetIcon()));
  EXPECT_TRUE(t->GetOverlay()->IsEqual(type->GetOverlay()));
  // The creation time carries over even though the GUID is new.
  EXPECT_EQ(t->GetCreated(), type->GetCreated());

  // Exported: "Typed" and "Plain"; "hidden" was not.
  ASSERT_EQ(in->GetWaypointCount(), waypoints->GetCount());
  int32_t at = -1;
  ASSERT_TRUE(in->FindWaypointByName(S("Typed"), &at));
  CWaypoint* inTyped = in->GetWaypoint(at);
  EXPECT_FALSE(Same(inTyped->GetGUID(), typed->GetGUID()));
  EXPECT_EQ(inTyped->GetLatitude(), 0.9);
  EXPECT_EQ(inTyped->GetLongitude(), 0.08);
  EXPECT_EQ(inTyped->GetHeight(), 12.5);
  EXPECT_EQ(T(inTyped->GetComment()), "a comment");
  EXPECT_EQ(inTyped->GetType(), t) << "the reference follows the new GUID";
  ASSERT_TRUE(in->FindWaypointByName(S("Plain"), &at));
  // A waypoint exported without a type reads back with the manager's default type.
  EXPECT_EQ(in->GetWaypoint(at)->GetType(), manager->GetDefaultType());
  EXPECT_EQ(in->GetWaypoint(at)->GetLatitude(), 0.91);
  EXPECT_FALSE(in->FindWaypointByName(S("hidden"), &at));

  // The group without the member that was not exported.
  ASSERT_EQ(in->GetGroupCount(), 1);
  EXPECT_EQ(T(in->GetGroup(0)->GetName()), "G");
  ASSERT_EQ(in->GetGroup(0)->GetWaypointCount(), 1);
  // The group's only member is the same object as the one found by name.
  EXPECT_EQ(in->GetGroup(0)->GetWaypoint(0), inTyped);

  // The route: the point at the hidden waypoint keeps its position, detached.
  ASSERT_EQ(in->GetRouteCount(), 1);
  CWaypointRoute* r0 = in->GetRoute(0);
  EXPECT_EQ(T(r0->GetName()), "R");
  ASSERT_EQ(r0->GetPointCount(), 2);
  EXPECT_EQ(r0->GetPoint(0)->GetWaypoint(), inTyped);
  EXPECT_EQ(T(r0->GetPoint(0)->GetOwnName()), T(route->GetPoint(0)->GetOwnName())) << "the point's own name";
  EXPECT_EQ(r0->GetPoint(0)->GetRadius(), 50.0f);
  // The point that referred to the hidden waypoint has no waypoint but keeps that waypoint's
  // position and its own radius.
  EXPECT_EQ(r0->GetPoint(1)->GetWaypoint(), nullptr);
  EXPECT_EQ(r0->GetPoint(1)->GetLatitude(), 0.92);
  EXPECT_EQ(r0->GetPoint(1)->GetLongitude(), 0.1);
  EXPECT_EQ(r0->GetPoint(1)->GetRadius(), 25.0f);
  EXPECT_EQ(T(r0->GetPoint(1)->GetOwnName()), T(route->GetPoint(1)->GetOwnName()));
  // Because both points keep their positions, the route length matches the source route's.
  EXPECT_DOUBLE_EQ(r0->GetLength(), route->GetLength());
}

TEST_F(EmbeddedDatabase, AnObjectThatIsNotExportableStopsTheArchive) {
  vmtest::TempDir dir;
  // Created with false, this database's waypoint is not exportable.
  CWaypointDatabase* closed = manager->CreateDatabase(S("Private"), 0x01000000, false);
  const WptPos3 at{0.1, 0.2, 0};
  waypoints->Add(closed->CreateWaypoint(&at, nullptr));
  const std::string path = dir.str() + "/a.a4db";
  int32_t err = 0;
  Write(path, {}, &err);
  // The write fails with its own code, and the check below confirms that no file, partial or
  // complete, remains in the directory.
  EXPECT_EQ(err, 0xA0001);
  EXPECT_TRUE(FilesBelow(dir.path()).empty()) << "nothing is left behind";
}

TEST_F(EmbeddedDatabase, AnEmptyExportIsSixtyBytes) {
  vmtest::TempDir dir;
  types->Clear();
  waypoints->Clear();
  groups->Clear();
  routes->Clear();
  const std::string path = dir.str() + "/a.a4db";
  int32_t err = -1;
  Write(path, {}, &err);
  ASSERT_EQ(err, 0);
  // With all four lists cleared, the embedded database is 60 bytes.
  EXPECT_EQ(ReadDirectory(ReadFile(path)).embeddedSize, 60);
}

}  // namespace
}  // namespace backuptest
