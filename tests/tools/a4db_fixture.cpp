/*
 * Builds a sample waypoint archive with the library's own writer and records what a reader must
 * find in it. WriteSampleArchive fills a new database from the kWaypoints and kRoutes tables,
 * creating each type and group by name on first use. It writes two track files through WriteTrack
 * and reads each back through ReadBack, so the expected points are the ones the library stored,
 * then gathers everything into lists for NavBackupWrite. Texts enter the library as Windows-1252
 * bytes and the expectations as UTF-8. StrPtr and Owned pair each library create call with its
 * delete, so objects are released even when an assertion returns early.
 */
#include "tools/a4db_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "vmlib/backup.h"
#include "vmlib/bmp.h"
#include "vmlib/tracks.h"
#include "vmlib/waypoints.h"

namespace a4dbtest {
namespace {

// Degrees to radians; every position handed to the library here is multiplied by it.
constexpr double kDeg = std::numbers::pi / 180.0;
// ReadBack divides a stored track coordinate by this to get radians, then by kDeg to get degrees.
constexpr double kTrackUnitsPerRadian = 63781370.0;

// A text as the archive stores it (Windows-1252) and as GPX carries it.
struct Text {
  // cp1252 is what goes into the library; utf8 is what the expectations, and so the GPX, must
  // hold.
  std::string cp1252, utf8;
};

// Used as a type by two waypoints, and kKueste as a group of two, so the find-or-create lambdas in
// WriteSampleArchive must reuse them. Four types (Phare, Hafen, Brücke, Bouée) and four groups
// (Bretagne, Küste, Skåne, Norge) result.
const Text kHafen{"Hafen", "Hafen"};
const Text kKueste{"K\xFCste", "Küste"};

// Positions are in degrees; an empty groups list leaves the waypoint in no group, and an empty
// comment is stored as empty text.
struct WaypointRow {
  Text name;
  double latitude, longitude;
  Text type;
  std::vector<Text> groups;
  Text comment;
};

// Each row becomes one waypoint in table order; WriteSampleArchive keeps that order so kRoutes can
// refer to rows by index.
const WaypointRow kWaypoints[] = {
    {{"Cr\xE9"
      "ac'h",
      "Créac'h"},
     48.459444,
     -5.126111,
     {"Phare", "Phare"},
     {{"Bretagne", "Bretagne"}},
     {"Feu \xE0 \xE9"
      "clats & <secteurs>\r\nport\xE9"
      "e 32 M",
      "Feu à éclats & <secteurs>\r\nportée 32 M"}},
    {{"M\xFCnster \"Hafen\"", "Münster \"Hafen\""}, 53.9, 8.7, kHafen, {kKueste}, {}},
    {{"\xD8resund Br\xF8", "Øresund Brø"},
     55.575,
     12.82,
     {"Br\xFC"
      "cke",
      "Brücke"},
     {{"Sk\xE5ne", "Skåne"}},
     {}},
    {{"\xC5lesund", "Ålesund"}, 62.4722, 6.1549, kHafen, {kKueste, {"Norge", "Norge"}}, {}},
    {{"Stra\xDF"
      "e von Dover",
      "Straße von Dover"},
     51.0,
     1.45,
     {"Bou\xE9"
      "e",
      "Bouée"},
     {},
     {}},
    // Just west of the date line: written as -180, which is the same meridian.
    {{"Date line", "Date line"},
     -16.5,
     179.9999999999,
     {"Bou\xE9"
      "e",
      "Bouée"},
     {},
     {}},
};

struct RouteRow {
  Text name;
  // Indices may repeat, as 3 does in the first route, giving 4 + 2 = 6 route points in all.
  std::vector<int> waypoints;  // indices into kWaypoints
};
const RouteRow kRoutes[] = {
    {{"Fjord \xE5 tur", "Fjord å tur"}, {3, 2, 1, 3}},
    {{"Br\xE9sil & <Sud>", "Brésil & <Sud>"}, {0, 4}},
};

struct StrDeleter {
  void operator()(Str* s) const { StrDelete(s); }
};
using StrPtr = std::unique_ptr<Str, StrDeleter>;
// The byte count is passed explicitly, so the Windows-1252 bytes reach the library unchanged; the
// temporary Str lives until the end of the full expression that calls get().
StrPtr S(const std::string& text) {
  return StrPtr(StrCreate(text.data(), static_cast<int32_t>(text.size())));
}

struct ObjectDeleter {
  void operator()(CObject* o) const { ObjectDelete(o); }
};
template <class T>
using Owned = std::unique_ptr<T, ObjectDeleter>;

// ASSERT_EQ records a fatal failure but returns only from Check, so the caller carries on after a
// bad status.
void Check(int32_t status, const char* what) { ASSERT_EQ(status, 0) << what; }

// A track along a bend, so that logging keeps most of its points.
void WriteTrack(const std::filesystem::path& file, const Text& name, bool withTimes, double startDay) {
  // Forty points on an arc of 0.01 degree around 54° N 7° E, at angles 0 to 1.95 radians and seven
  // seconds apart in day units: point 39 lies 273 s after startDay.
  Owned<CNavTrack> track(NavTrackCreate1(0));
  track->SetName(S(name.cp1252).get());
  int32_t status = 0;
  for (int i = 0; i < 40; ++i) {
    const double angle = i * 0.05;
    const double position[2] = {(54.0 + 0.01 * std::sin(angle)) * kDeg,
                                (7.0 + 0.01 * std::cos(angle)) * kDeg};
    track->AddTrackPoint(startDay + i * 7.0 / 86400.0, position, &status);
    Check(status, "AddTrackPoint");
  }
  // Times are given to every point first and switched off afterwards, so the untimed track has the
  // same positions as the timed one.
  if (!withTimes) track->SetHasTimes(false);
  track->SaveToFile(S(file.string()).get(), &status);
  Check(status, "SaveToFile");
}

ExpectedTrack ReadBack(const std::filesystem::path& file, const std::string& utf8Name) {
  int32_t status = 0;
  // A failed open leaves track null; the loop and the length then fall back to no points and 0.
  Owned<CNavTrack> track(NavTrackCreate2(S(file.string()).get(), &status));
  EXPECT_EQ(status, 0);
  ExpectedTrack t;
  t.name = utf8Name;
  for (int32_t i = 0; track && i < track->GetPointCount(); ++i) {
    const TrackPoint p = *track->GetPoint(i);
    const double time = p.time;  // the packed point's time is not aligned for a reference
    t.latitudes.push_back(p.latitude / kTrackUnitsPerRadian / kDeg);
    t.longitudes.push_back(p.longitude / kTrackUnitsPerRadian / kDeg);
    // Times are kept only for a timed track, so an untimed one leaves times empty, which
    // ExpectContents reads as points without a time.
    if (track->HasTimes()) t.times.push_back(time);
  }
  // The last point's distance field divided by 10 becomes the length.
  t.length = track && track->GetPointCount() > 0 ? track->GetLastPoint()->distance / 10.0 : 0.0;
  return t;
}

CWaypointManager* MakeManager(const CBmp32* icon, const CBmp32* overlay) {
  return WaypointManagerCreate(icon, overlay, 0, 7.5f, 7.5f, S("Tahoma").get(), 10, 0, 0xFF000000u, 10, 0,
                               0xFF000000u, 5);
}

}  // namespace

DatabaseCounts ReadDatabaseCounts(const std::filesystem::path& file, int64_t offset, int32_t* status) {
  // The bitmaps are declared before the manager, so they are deleted after it.
  Owned<CBmp32> icon(Bmp32Create(16, 16, false)), overlay(Bmp32Create(8, 8, false));
  Owned<CWaypointManager> manager(MakeManager(icon.get(), overlay.get()));
  const CWaypointDatabase* db = manager->OpenDatabase(S(file.string()).get(), offset, status);
  // On a failed open every count stays -1 and status holds the code.
  if (db == nullptr) return {};
  return {db->GetTypeCount(), db->GetWaypointCount(), db->GetGroupCount(), db->GetRouteCount()};
}

SampleArchive WriteSampleArchive(const std::filesystem::path& folder) {
  Owned<CBmp32> icon(Bmp32Create(16, 16, false)), overlay(Bmp32Create(8, 8, false));
  Owned<CWaypointManager> manager(MakeManager(icon.get(), overlay.get()));
  CWaypointDatabase* db = manager->CreateDatabase(S("Sample").get(), 0x01000000, true);
  int32_t status = 0;
  SampleArchive archive;
  ExpectedContents& expected = archive.expected;

  // Finds or creates a type by its Windows-1252 name, so a type named in several rows is made only
  // once.
  auto type = [&](const Text& name) {
    int32_t index = -1;
    if (db->FindTypeByName(S(name.cp1252).get(), &index)) return db->GetType(index);
    CWaypointType* t =
        db->CreateType(icon.get(), overlay.get(), 0, 7.5f, 7.5f, 10, 0, 0xFF000000u, 10, 0, 0xFF000000u);
    t->SetName(S(name.cp1252).get(), &status);
    return t;
  };
  auto group = [&](const Text& name) {
    int32_t index = -1;
    if (db->FindGroupByName(S(name.cp1252).get(), &index)) return db->GetGroup(index);
    CWaypointGroup* g = db->CreateGroup();
    g->SetName(S(name.cp1252).get(), &status);
    return g;
  };

  // Kept in kWaypoints order so that route index i picks the waypoint of row i.
  std::vector<CWaypoint*> made;
  for (const WaypointRow& row : kWaypoints) {
    const WptPos3 at{row.latitude * kDeg, row.longitude * kDeg, 0.0};
    CWaypoint* w = db->CreateWaypoint(&at, type(row.type));
    w->SetName(S(row.name.cp1252).get(), &status);
    w->SetComment(S(row.comment.cp1252).get(), &status);
    // The type's name is what a GPX reader must see as the symbol.
    ExpectedWaypoint e{row.name.utf8, row.comment.utf8, row.type.utf8, {}, row.latitude, row.longitude};
    for (const Text& g : row.groups) {
      group(g)->AddWaypoint(w, &status);
      e.groups.push_back(g.utf8);
    }
    // Sorted because ExpectContents compares against the sorted parts of the GPX type field.
    std::sort(e.groups.begin(), e.groups.end());
    expected.waypoints.push_back(e);
    made.push_back(w);
  }
  for (const RouteRow& row : kRoutes) {
    CWaypointRoute* r = db->CreateRoute();
    r->SetName(S(row.name.cp1252).get(), &status);
    ExpectedRoute e{row.name.utf8, {}};
    for (const int i : row.waypoints) {
      r->AppendWaypoint(made[static_cast<size_t>(i)], 50.0f, &status);
      e.points.push_back(kWaypoints[i].name.utf8);
    }
    expected.routes.push_back(e);
  }
  EXPECT_EQ(status, 0) << "building the sample database";
  // Taken from the database rather than counted from the tables, so shared types and groups are
  // counted once.
  expected.types = db->GetTypeCount();
  expected.groups = db->GetGroupCount();

  const Text trackNames[] = {{"Morgen\xFC"
                              "bung",
                              "Morgenübung"},
                             {"Sp\xF8r uden tid", "Spør uden tid"}};
  for (int i = 0; i < 2; ++i) {
    // The files are named Ankrum3Track (1).trk and (2).trk, which the extract tests expect to find
    // again. The start is day 45000.5 plus half a second, which the list test shows as
    // 2023-03-15T12:00:00.500Z, and only the first track keeps its times.
    const std::filesystem::path file = folder / ("Ankrum3Track (" + std::to_string(i + 1) + ").trk");
    // Half a second past the minute, so times carry milliseconds.
    WriteTrack(file, trackNames[i], i == 0, 45000.5 + 0.5 / 86400.0);
    archive.trackFiles.push_back(file);
    // The expected points come from the saved file, since logging may drop some of the forty.
    expected.tracks.push_back(ReadBack(file, trackNames[i].utf8));
  }

  Owned<CWaypointTypeList> types(WaypointTypeListCreate());
  Owned<CWaypointList> waypoints(WaypointListCreate());
  Owned<CWaypointGroupList> groups(WaypointGroupListCreate());
  Owned<CWaypointRouteList> routes(WaypointRouteListCreate());
  // Each list is filled in the database's index order.
  for (int32_t i = 0; i < db->GetTypeCount(); ++i) types->Add(db->GetType(i));
  for (int32_t i = 0; i < db->GetWaypointCount(); ++i) waypoints->Add(db->GetWaypoint(i));
  for (int32_t i = 0; i < db->GetGroupCount(); ++i) groups->Add(db->GetGroup(i));
  for (int32_t i = 0; i < db->GetRouteCount(); ++i) routes->Add(db->GetRoute(i));
  Owned<StrList> trackList(StrListCreate());
  for (const auto& file : archive.trackFiles) trackList->Add(S(file.string()).get(), nullptr);

  archive.path = folder / "Ankrum3.a4db";
  // Writes the database and both track files; the list test expects this pair of flags to show as
  // contents 0x22.
  NavBackupWrite(S(archive.path.string()).get(), kBackupDatabase | kBackupTracks, 0, S("").get(),
                 groups.get(), routes.get(), types.get(), waypoints.get(), trackList.get(), nullptr, nullptr,
                 nullptr, nullptr, &status);
  EXPECT_EQ(status, 0) << "NavBackupWrite";
  return archive;
}

}  // namespace a4dbtest
