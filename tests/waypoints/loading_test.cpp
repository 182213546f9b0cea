// Loading several databases into one manager, opening with recovery, saving
// with its backup, export, and the progress object.
#include <filesystem>

#include "file_fixture.h"
#include "vmlib/files.h"
#include "vmlib/progress.h"

namespace wptest {
namespace {

namespace fs = std::filesystem;

// Fixture helpers on top of FileTest: Write builds and saves a database in the fixture's own
// manager, and OpenIn opens a file into whichever manager a test passes, so one file can be loaded
// into several managers.
class Loading : public FileTest {
protected:
  // A file of one database named name: a type, waypoints of it, and what
  // add puts in.
  std::string Write(const std::string& file, const std::function<void(CWaypointDatabase*)>& add) {
    // The database belongs to the fixture's manager, not to the managers the tests later open
    // files in, so objects that add creates here can be referred to by a later Write call.
    CWaypointDatabase* d = manager->CreateDatabase(S(file).get(), 0x01000000, true);
    add(d);
    int32_t status = -1;
    d->SaveAs(S(P(file)).get(), &status);
    EXPECT_EQ(status, 0);
    return P(file);
  }
  CWaypointDatabase* OpenIn(CWaypointManager* m, const std::string& path, int32_t* status) {
    // The flags are 0 here; when the manager refuses the file the tests expect nullptr back and a
    // nonzero status.
    return m->OpenDatabase(S(path).get(), 0, status);
  }
};

// The references of one file into the objects of another, resolved when the
// bracket ends.
TEST_F(Loading, ReferencesReachIntoAnotherDatabaseOfTheManager) {
  // Filled in by the first Write and used by the second, so users.wdb is saved with references
  // into types.wdb.
  CWaypointType* buoy = nullptr;
  CWaypoint* light = nullptr;
  const std::string types = Write("types.wdb", [&](CWaypointDatabase* d) {
    Owned<CBmp32> i(Bitmap(4, 4, 1)), o(Bitmap(2, 2, 2));
    buoy = d->CreateType(i.get(), o.get(), 0, 1, 1, 10, 0, 0xFF000000u, 8, 0, 0xFF000000u);
    const WptPos3 at{0.9, 0.1, 0};
    light = d->CreateWaypoint(&at, nullptr);
  });
  const std::string users = Write("users.wdb", [&](CWaypointDatabase* d) {
    const WptPos3 at{0.5, 0.5, 0};
    int32_t st = 0;
    // Three references into types.wdb: a waypoint of type buoy, a group holding light and a route
    // point on light.
    d->CreateWaypoint(&at, buoy);
    d->CreateGroup()->AddWaypoint(light, &st);
    d->CreateRoute()->AppendWaypoint(light, 5.0f, &st);
  });
  Owned<CWaypointManager> fresh(MakeManager());
  int32_t status = -1;
  // The bracket is for two databases and has no progress object; references are resolved only at
  // EndLoading, so the referring file may be opened before its target.
  fresh->BeginLoading(2, nullptr);
  CWaypointDatabase* second = OpenIn(fresh.get(), users, &status);  // the referring file first
  ASSERT_EQ(status, 0);
  EXPECT_EQ(second->GetWaypoint(0)->GetType(), fresh->GetDefaultType()) << "not resolved yet";
  CWaypointDatabase* first = OpenIn(fresh.get(), types, &status);
  ASSERT_EQ(status, 0);
  // EndLoading resolves the type, the group member and the route point of second against the
  // objects that first brought in.
  fresh->EndLoading();
  EXPECT_EQ(second->GetWaypoint(0)->GetType(), first->GetType(0));
  CWaypoint* loadedLight = first->GetWaypoint(0);
  EXPECT_EQ(second->GetGroup(0)->GetWaypoint(0), loadedLight);
  EXPECT_EQ(loadedLight->GetGroupCount(), 1);
  EXPECT_EQ(second->GetRoute(0)->GetPoint(0)->GetWaypoint(), loadedLight);
  // There are two waypoints in all; light is now in second's group, so only the buoy-typed
  // waypoint is left in the ungrouped group.
  EXPECT_EQ(fresh->GetUngroupedGroup()->GetWaypointCount(), 1);
  EXPECT_EQ(fresh->GetWaypointCount(), 2);

  // Alone, the referring file keeps the default type and a detached point.
  Owned<CWaypointManager> alone(MakeManager());
  // There is no BeginLoading here: the open still succeeds, but the objects it refers to are in no
  // loaded database.
  CWaypointDatabase* only = OpenIn(alone.get(), users, &status);
  ASSERT_EQ(status, 0) << "a bracket of its own";
  EXPECT_EQ(only->GetWaypoint(0)->GetType(), alone->GetDefaultType());
  EXPECT_EQ(only->GetGroup(0)->GetWaypointCount(), 0);
  EXPECT_EQ(only->GetRoute(0)->GetPoint(0)->GetWaypoint(), nullptr);
  // Detached, the route point still reports the latitude copied from light when users.wdb was
  // saved.
  EXPECT_EQ(only->GetRoute(0)->GetPoint(0)->GetLatitude(), 0.9) << "the stored position";
}

TEST_F(Loading, TwoDatabasesSharingAGuidStopEndLoading) {
  Write("a.wdb", [](CWaypointDatabase* d) {
    const WptPos3 at{0.2, 0.2, 0};
    d->CreateWaypoint(&at, nullptr);
  });
  // A byte copy, so b.wdb carries the same waypoint GUID as a.wdb.
  fs::copy_file(P("a.wdb"), P("b.wdb"));
  int32_t status = -1;

  Owned<CWaypointManager> fresh(MakeManager());
  fresh->BeginLoading(2, nullptr);
  // Inside a bracket both opens succeed; the clash only shows at EndLoading.
  ASSERT_NE(OpenIn(fresh.get(), P("a.wdb"), &status), nullptr);
  ASSERT_NE(OpenIn(fresh.get(), P("b.wdb"), &status), nullptr);
  std::string message = "no exception";
  try {
    fresh->EndLoading();
  } catch (const CException& e) {
    message = e.Message();
  }
  EXPECT_EQ(message, "CWaypointManager::EndLoading: duplicate waypoint GUID");
  EXPECT_EQ(fresh->GetWaypointCount(), 1) << "the later one is left out of the registry";
  EXPECT_EQ(fresh->GetUngroupedGroup()->GetWaypointCount(), 1) << "the bracket was still closed";
  // Database 1 is b.wdb; closing it leaves a.wdb's waypoint registered, and the count stays 1.
  fresh->GetDatabase(1)->Close();
  EXPECT_EQ(fresh->GetWaypointCount(), 1);

  // Opened alone, the second copy is refused and nothing of it stays.
  CWaypointDatabase* again = OpenIn(fresh.get(), P("b.wdb"), &status);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(fresh->GetDatabaseCount(), 1);
  EXPECT_EQ(fresh->GetWaypointCount(), 1);
}

struct Reports {
  std::vector<double> seen;
  // Static and taking a void* user, so it fits ProgressCreate's plain callback; the user pointer
  // is the Reports passed alongside it.
  static void Record(void* user, double fraction) { static_cast<Reports*>(user)->seen.push_back(fraction); }
};

TEST_F(Loading, ProgressRunsThroughOneStagePerDatabaseAndOneForTheReferences) {
  const std::string a = Write("a.wdb", [&](CWaypointDatabase* d) {
    const WptPos3 at{0.2, 0.2, 0};
    for (int i = 0; i < 450; ++i) d->CreateWaypoint(&at, nullptr);
  });
  Reports reports;
  Owned<CProgress> progress(ProgressCreate(Reports::Record, &reports));
  Owned<CWaypointManager> fresh(MakeManager());
  // One database plus one stage for resolving references gives the two stages checked next.
  fresh->BeginLoading(1, progress.get());
  EXPECT_EQ(progress->GetStageCount(), 2);
  int32_t status = -1;
  OpenIn(fresh.get(), a, &status);
  ASSERT_EQ(status, 0);
  // Once the only database is read, the progress has moved on to stage 1, the reference stage.
  EXPECT_EQ(progress->GetStage(), 1);
  fresh->EndLoading();
  ASSERT_FALSE(reports.seen.empty());
  EXPECT_DOUBLE_EQ(reports.seen.back(), 1.0);
  for (size_t i = 1; i < reports.seen.size(); ++i) EXPECT_LE(reports.seen[i - 1], reports.seen[i]) << i;
  // 450 waypoints report every second one, then 1.0 of the stage.
  EXPECT_GE(reports.seen.size(), 225u);
  // This is 2 of 450 waypoints done in the first of two equal stages: 2/450/2 = 1/450 of the
  // whole, about 0.00222.
  EXPECT_DOUBLE_EQ(reports.seen[1], 2.0 / 450 / 2);

  Owned<CProgress> plain(ProgressCreate(nullptr, nullptr));
  plain->SplitStages(4);
  plain->NextStage();
  plain->Report(0.5);
  // Stage 1 of 4 at half done gives (1 + 0.5) / 4 = 0.375.
  EXPECT_DOUBLE_EQ(plain->GetFraction(), 0.375);
  plain->Report(7.0);
  // 7.0 is clamped to 1, giving (1 + 1) / 4 = 0.5.
  EXPECT_DOUBLE_EQ(plain->GetFraction(), 0.5);
  plain->SetStage(9);
  // Stage 9 is clamped to the last of 4 stages, index 3.
  EXPECT_EQ(plain->GetStage(), 3);
}

TEST_F(Loading, RecoveryFallsBackOnTheCopyAndMovesTheDamagedFileAside) {
  const std::string path = Write("db.wpt", [&](CWaypointDatabase* d) {
    const WptPos3 at{0.3, 0.3, 0};
    d->CreateWaypoint(&at, nullptr);
  });
  // A good copy beside the file; the recovery falls back on it.
  fs::copy_file(path, path + "~");
  // The second pass needs a copy again; the first pass's save, checked at the end of the loop,
  // leaves one.
  for (const bool bakExists : {false, true}) {
    // 70 bytes of 'z' are not a readable database; the file is rewritten on each pass because
    // recovery put the good copy back at path.
    tracktest::WriteFile(path, Buffer(70, 'z'));
    // With db.bak taken, the damaged file goes to db (1).bak instead of replacing it, as checked
    // below.
    if (bakExists) tracktest::WriteFile(P("db.bak"), Buffer{'o', 'l', 'd'});
    Owned<CWaypointManager> fresh(MakeManager());
    auto moved = S("");
    int32_t first = -1, status = -1;
    fresh->BeginLoading(1, nullptr);
    // first gets the error of the requested file and status the result of the whole call, which is
    // 0 because the copy opened.
    CWaypointDatabase* d = fresh->OpenDatabaseWithRecovery(S(path).get(), 0, moved.get(), &first, &status);
    fresh->EndLoading();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(first, 0x10020) << "what was wrong with the file asked for";
    EXPECT_EQ(T(d->GetPath()), path);
    EXPECT_EQ(d->GetWaypointCount(), 1);
    const std::string bak = P(bakExists ? "db (1).bak" : "db.bak");
    EXPECT_EQ(T(moved.get()), bak);
    EXPECT_EQ(tracktest::ReadFile(bak), Buffer(70, 'z'));
    EXPECT_FALSE(fs::exists(path + "~")) << "the copy went back to the path";
    EXPECT_TRUE(fs::exists(path));
    // The first save keeps the file it replaces as the next copy.
    const Buffer good = tracktest::ReadFile(path);
    // Marked changed so that Save writes; an unchanged database saves nothing.
    Db(d)->MarkChanged();
    d->Save(&status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(tracktest::ReadFile(path + "~"), good);
  }
}

TEST_F(Loading, RecoveryWithoutACopyReportsWhatIsWrongWithTheFile) {
  tracktest::WriteFile(P("bad.wpt"), Buffer(70, 'x'));
  Owned<CWaypointManager> fresh(MakeManager());
  auto moved = S("");
  int32_t first = -1, status = -1;
  // With no copy to fall back on, the call returns nullptr, and status and first both carry the
  // file's own error.
  EXPECT_EQ(fresh->OpenDatabaseWithRecovery(S(P("bad.wpt")).get(), 0, moved.get(), &first, &status), nullptr);
  EXPECT_EQ(status, 0x10020);
  EXPECT_EQ(first, 0x10020);
  EXPECT_EQ(T(moved.get()), P("bad.bak"));
  // The damaged file was moved to bad.bak, so nothing is left at its path.
  EXPECT_FALSE(fs::exists(P("bad.wpt")));

  // Neither the file nor a copy: nothing to move, "file not found".
  EXPECT_EQ(fresh->OpenDatabaseWithRecovery(S(P("none")).get(), 0, moved.get(), &first, &status), nullptr);
  EXPECT_EQ(status, 0x10000);
  // moved still held bad.bak from the call before; this call empties it.
  EXPECT_EQ(T(moved.get()), "");

  // A damaged copy beside a missing file is moved aside itself.
  tracktest::WriteFile(P("gone.~"), Buffer(70, 'y'));
  // Only the damaged copy exists, and it is what gets moved to gone.bak.
  EXPECT_EQ(fresh->OpenDatabaseWithRecovery(S(P("gone")).get(), 0, moved.get(), &first, &status), nullptr);
  EXPECT_EQ(status, 0x10020);
  EXPECT_EQ(T(moved.get()), P("gone.bak"));

  // A good file opens at once and keeps its copy flag for the first save.
  int32_t st = 0;
  // The fixture's db is saved and then opened in a separate manager, where its GUIDs clash with
  // nothing.
  db->SaveAs(S(P("good.wpt")).get(), &st);
  Owned<CWaypointManager> third(MakeManager());
  CWaypointDatabase* good =
      third->OpenDatabaseWithRecovery(S(P("good.wpt")).get(), 0, nullptr, &first, &status);
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(first, 0);
  // The flag makes the first Save keep the replaced file as a copy, as the recovery test checks.
  EXPECT_EQ(Db(good)->copyOnFirstSave, 1);
}

TEST_F(Loading, AFailedSaveRestoresTheFileItReplaces) {
  Waypoint(1, 2, "kept");
  const Buffer first = Saved(db);
  Waypoint(3, 4, "new");
  int32_t status = -1;
  // A folder where the backup name should go stops the save at BackupCreate.
  fs::create_directory(P("saved.~wdb"));
  // The inner folder keeps saved.~wdb non-empty.
  fs::create_directory(P("saved.~wdb/x"));
  db->Save(&status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(tracktest::ReadFile(P("saved.wdb")), first);
  EXPECT_TRUE(db->IsChanged());
  fs::remove_all(P("saved.~wdb"));
  db->Save(&status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(db->IsChanged());
  EXPECT_FALSE(fs::exists(P("saved.~wdb"))) << "the backup goes after a good save";
  // Reset so the check shows that the unchanged Save still writes 0.
  status = -1;
  db->Save(&status);
  EXPECT_EQ(status, 0) << "unchanged: nothing to do";
}

TEST_F(Loading, AnEmbeddedDatabaseIsNotSavedOverItsFile) {
  Waypoint(1, 2, "w");
  Buffer archive(100, 0x11);
  const Buffer alone = Saved(db);
  // archive is 100 filler bytes followed by the saved database.
  archive.insert(archive.end(), alone.begin(), alone.end());
  int32_t status = -1;
  CWaypointDatabase* inside = Open(archive, &status, 100, "archive.bin");
  ASSERT_NE(inside, nullptr);
  Db(inside)->MarkChanged();
  inside->Save(&status);
  // This is 0xA0000, the status the read-only setters return in the waypoint tests, and
  // archive.bin stays byte for byte the same.
  EXPECT_EQ(status, 0xA0000);
  EXPECT_EQ(tracktest::ReadFile(P("archive.bin")), archive);
  inside->SaveAs(S(P("own.wdb")).get(), &status);
  EXPECT_EQ(status, 0);
  // The same database, saved at another time.
  Buffer own = tracktest::ReadFile(P("own.wdb")), expected = alone;
  ASSERT_EQ(own.size(), expected.size());
  // Only bytes 44 to 47 may differ between the two saves, so both buffers are zeroed there before
  // comparing.
  std::fill(own.begin() + 44, own.begin() + 48, 0);
  std::fill(expected.begin() + 44, expected.begin() + 48, 0);
  EXPECT_EQ(own, expected);
}

TEST_F(Loading, AnExportLoadsBesideItsSourceButNotTwice) {
  CWaypointType* type = Type();
  int32_t st = 0;
  Waypoint(1, 1, "a")->SetType(type, &st);
  Owned<CWaypointTypeList> types(WaypointTypeListCreate());
  Owned<CWaypointList> waypoints(WaypointListCreate());
  // The type goes into the export too, so the copied waypoint's type reference has a target in
  // x.wdb.
  types->Add(type);
  waypoints->Add(db->GetWaypoint(0));
  int32_t status = -1;
  manager->ExportDatabase(S(P("x.wdb")).get(), types.get(), waypoints.get(), nullptr, nullptr, &status);
  ASSERT_EQ(status, 0);
  CWaypointDatabase* copy = OpenIn(manager.get(), P("x.wdb"), &status);
  ASSERT_NE(copy, nullptr) << "new GUIDs: no clash with the source";
  EXPECT_TRUE(copy->IsReadOnly());
  EXPECT_FALSE(copy->IsExportable());
  EXPECT_EQ(*copy->GetVersion(), 0x01000000u);
  EXPECT_EQ(copy->GetWaypoint(0)->GetType(), copy->GetType(0)) << "the reference uses the new GUID";
  EXPECT_EQ(OpenIn(manager.get(), P("x.wdb"), &status), nullptr);
  EXPECT_EQ(status, 1) << "the same export twice clashes";

  CWaypointDatabase* closed = manager->CreateDatabase(S("closed").get(), 1, false);
  const WptPos3 at{0, 0, 0};
  waypoints->Add(closed->CreateWaypoint(&at, nullptr));
  // With a waypoint of the second database in the list, the export is refused with 0xA0001 and no
  // file is written.
  manager->ExportDatabase(S(P("y.wdb")).get(), nullptr, waypoints.get(), nullptr, nullptr, &status);
  EXPECT_EQ(status, 0xA0001);
  EXPECT_FALSE(fs::exists(P("y.wdb")));
}

}  // namespace
}  // namespace wptest
