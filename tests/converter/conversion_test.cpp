// Whole conversions of old databases written with jetwrite: what goes into
// the archive is read while the writer gets it and read back from the
// written archive through the library; the source file stays as it was.
#include "conversion_run.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "conversion_fixture.h"
#include "datum_selection.h"
#include "library_binding.h"
#include "step_progress.h"
#include "support/ico_fixture.h"
#include "texts.h"
#include "vmlib/errors.h"
#include "vmlib/languages.h"

namespace {

using namespace convtest;

// Degrees-to-radians factor (pi / 180); a degree value times kRad is the radian value the archive
// holds, so 90 * kRad is exactly pi / 2 as the pole check expects.
constexpr double kRad = 0.017453292519943295769;
// Start date of most test tracks, counted in days; later tracks start at kDay + 1, kDay + 2 and so
// on, and kDay + 0.5 is half a day later.
constexpr double kDay = 40000.0;  // 2009-07-06
// One second as a fraction of a day, so i * 60 * kSecond is i minutes after the start.
constexpr double kSecond = 1.0 / 86400.0;

// A run's outcome, the observers' records and the archive read back.
struct Converted {
  // Outcome, counts, warnings, stop message and archive path of the run; stays default-constructed
  // when RunConversion throws.
  conv::RunResult result;
  // Snapshot taken inside the writer observer; empty unless that observer ran.
  ContentsSeen seen;
  bool written = false;  // the writer was called
  // Fills the first three observer slots at once; the tests read its messages, step labels, total
  // and part bar values and its pump count.
  Recorder recorder;
  // Every value the form-enable callback received, in order: a finished or stopped run gives
  // {false, true}, a thrown failure only {false}, an unreadable database nothing.
  std::vector<bool> formEnabled;
  // Filled only when an archive file exists after the run; otherwise opened keeps its default.
  ArchiveRead archive;
  // Empty means nothing was thrown; tests assert this first so that later checks do not run on a
  // failed conversion.
  std::string error;  // what the run threw
};

// Each test gets a fresh temporary directory; Run writes a source database into it, converts with
// observers that record everything, checks that the source is byte-identical afterwards and reads
// back any archive that was written.
class Conversion : public LibraryTest {
protected:
  void SetUp() override {
    // Message texts are compared verbatim in English, and one test switches the language, so each
    // test starts from English.
    SetCurrentLanguage(kLangEnglish);
    // Both folders must exist before a run; the unwritable-track case points tracksFolder
    // elsewhere instead of removing this one.
    fs::create_directories(target());
    fs::create_directories(tracks());
  }

  fs::path target() const { return dir_.path() / "target"; }
  fs::path tracks() const { return dir_.path() / "tracks"; }
  // Fixed archive name the conversion writes into the target folder; ConvertedMessage and the
  // delimiter test expect the same path.
  fs::path archive() const { return target() / "Ankrum3.a4db"; }

  // Defaults convert tracks and choose WGS 84, so points of datum key 0 pass unchanged unless a
  // test replaces chosenDatum through adjust.
  conv::RunSettings Settings(const fs::path& database) const {
    conv::RunSettings s;
    s.database = database;
    s.targetFolder = target();
    s.convertTracks = true;
    s.chosenDatum = geodesy().wgs84;
    s.tracksFolder = tracks();
    s.imagesFolder = ImagesFolder();
    return s;
  }

  // Runs on the database of sourceRows; the source file must be unchanged after.
  Converted Run(const SourceRows& sourceRows, const std::function<void(conv::RunSettings&)>& adjust = {}) {
    // Each call writes gps.mdb at the same path, so a test that runs twice replaces the first
    // database with its new rows.
    const fs::path database = WriteSource(dir_.path() / "gps.mdb", sourceRows);
    return RunOn(database, adjust);
  }
  Converted RunOn(const fs::path& database, const std::function<void(conv::RunSettings&)>& adjust = {}) {
    // Taken before the run so the comparison afterwards shows whether the conversion touched the
    // source.
    const std::string before = FileBytes(database);
    conv::RunSettings settings = Settings(database);
    // Applied after the defaults, so a test changes only the settings it is about.
    if (adjust) adjust(settings);
    Converted c;
    // The fourth observer records each enabling or disabling of the form; the fifth snapshots what
    // the writer is given and sets written, which is how failure cases show that writing was never
    // reached.
    const conv::RunObservers observers{c.recorder, c.recorder, c.recorder,
                                       [&c](bool enabled) { c.formEnabled.push_back(enabled); },
                                       [&c](const conv::ArchiveContents& contents) {
                                         c.seen = Snapshot(contents);
                                         c.written = true;
                                       }};
    // Caught so failure tests can compare what() with the expected text and still check observers
    // and the archive afterwards.
    try {
      c.result = conv::RunConversion(settings, geodesy(), observers);
    } catch (const std::exception& e) {
      c.error = e.what();
    }
    // Checked on every run, including one that threw.
    EXPECT_EQ(FileBytes(database), before) << "the source database changed";
    // The error_code overload keeps exists from throwing; an error simply skips reading the
    // archive.
    std::error_code ec;
    // Each read-back restores into its own numbered folder, so a second Run within one test does
    // not meet the first run's restored files.
    if (fs::exists(archive(), ec))
      c.archive = ReadArchive(archive(), dir_.path() / ("restored" + std::to_string(runs_++)));
    return c;
  }

  vmtest::TempDir dir_;
  // Number of archives read so far, giving each read-back its folder name.
  int runs_ = 0;
};

// Exact information text of a finished run: the folder, a single "/" and the archive name, which
// the trailing-delimiter test must still produce.
std::string ConvertedMessage(const fs::path& folder) {
  return "The database has been converted successfully and save to:\r\n\r\n" + folder.string() +
         "/Ankrum3.a4db";
}

// A track of points 60 s apart that alternate between 2 and 5 m/s northward,
// so that thinning keeps every one.
std::vector<Row> KeptTrack(int64_t track, int count, double startDay, double latitude = 53.0,
                           double longitude = 5.0) {
  // Rows in the Track data layout: track key, date in days, latitude and longitude in degrees.
  std::vector<Row> rows;
  for (int i = 0; i < count; ++i) {
    // Point i is i minutes after startDay; with count 6 the points run from startDay to five
    // minutes later.
    rows.push_back({I(track), startDay + i * 60 * kSecond, latitude, longitude});
    // Stepped after the push, so the first point sits at the given latitude; 120 m and 300 m over
    // 111320 m per degree in 60 s give 2 and 5 m/s.
    latitude += (i % 2 == 0 ? 120.0 : 300.0) / 111320.0;
  }
  return rows;
}

// Two types, one group, three waypoints, one route through all three and one six-point track, each
// of which must come through unchanged.
TEST_F(Conversion, AWholeDatabaseGoesIntoTheArchive) {
  SourceRows sourceRows;
  // Type rows: key, description, icon path; a Null path means the type has no icon file.
  sourceRows.types = {{I(1), S("Harbour"), kNull}, {I(2), S("Buoy"), kNull}};
  sourceRows.groups = {{I(1), S("Wadden Sea")}};
  // Waypoint rows: key, type key, description, latitude, longitude in degrees, datum key (1 is WGS
  // 84, 0 the chosen datum) and group key.
  sourceRows.waypoints = {{I(1), I(1), S("Harlingen"), 53.174722, 5.412778, I(1), I(1)},
                          {I(2), I(2), S("Blauwe Slenk"), 53.218333, 5.321667, I(0), I(1)},
                          {I(3), I(1), S("Vlieland"), 53.296111, 5.091667, I(1), I(1)}};
  sourceRows.routes = {{I(1), S("Wadden tour")}};
  // Route point rows: route key, then waypoint key, in route order.
  sourceRows.routePoints = {{I(1), I(1)}, {I(1), I(2)}, {I(1), I(3)}};
  sourceRows.tracks = {{I(1), S("Harlingen - Vlieland")}};
  sourceRows.trackData = KeptTrack(1, 6, kDay);
  const Converted c = Run(sourceRows);
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.result.outcome, conv::RunOutcome::Converted);
  ASSERT_EQ(c.recorder.messages.size(), 1u);
  EXPECT_EQ(c.recorder.messages[0].type, conv::MessageType::Information);
  EXPECT_EQ(c.recorder.messages[0].text, ConvertedMessage(target()));
  EXPECT_EQ(c.recorder.messages[0].buttons, conv::kButtonOK);
  // One label per step, four steps in this order.
  EXPECT_EQ(c.recorder.labels,
            (std::vector<std::string>{"Waypoint types...", "Waypoints...", "Routes...", "Tracks..."}));
  // The total moves by 100 / 4 = 25 per step, starting at 0.
  EXPECT_EQ(c.recorder.total, (std::vector<int>{0, 25, 50, 75, 100}));
  // Once after each label and once after each of the 2 + 3 + 3 + 1 rows.
  EXPECT_EQ(c.recorder.pumps, 4 + 9);
  // Disabled at the start and enabled again once the run ends.
  EXPECT_EQ(c.formEnabled, (std::vector<bool>{false, true}));

  ASSERT_TRUE(c.written);
  EXPECT_TRUE(c.seen.listsReverseTheDatabase);
  EXPECT_EQ(c.seen.types.size(), 2u);
  EXPECT_EQ(c.seen.waypoints.size(), 3u);
  ASSERT_EQ(c.seen.groups.size(), 1u);
  EXPECT_EQ(c.seen.groups[0].name, "Wadden Sea");
  EXPECT_EQ(c.seen.groups[0].members.size(), 3u);
  ASSERT_EQ(c.seen.routes.size(), 1u);
  ASSERT_EQ(c.seen.routes[0].points.size(), 3u);
  // Every route point is written with radius 50.
  for (const RoutePointSeen& p : c.seen.routes[0].points) EXPECT_EQ(p.radius, 50.0f);
  // Route points refer to waypoints by index into the written list, so the first and last resolve
  // to the first and third source rows.
  EXPECT_EQ(c.seen.waypoints[c.seen.routes[0].points[0].waypoint].name, "Harlingen");
  EXPECT_EQ(c.seen.waypoints[c.seen.routes[0].points[2].waypoint].name, "Vlieland");

  ASSERT_TRUE(c.archive.opened) << c.archive.status;
  // Differs from the 0x02 that runs without track files expect.
  EXPECT_EQ(c.archive.contents, 0x22);
  EXPECT_EQ(c.archive.kind, 0);
  EXPECT_EQ(c.archive.databaseOffset, 26);
  EXPECT_GT(c.archive.databaseSize, 59);
  ASSERT_EQ(c.archive.tracks.size(), 1u);
  EXPECT_EQ(c.archive.tracks[0].entry, "Harlingen - Vlieland");
  // The track file name carries the source track key in parentheses.
  EXPECT_EQ(c.archive.tracks[0].file, "Ankrum3Track (1).trk");
  EXPECT_EQ(c.archive.tracks[0].name, "Harlingen - Vlieland");
  EXPECT_EQ(c.archive.tracks[0].points.size(), 6u);

  // Read and written counts match, since nothing here is merged, skipped or thinned.
  const conv::RunCounts& n = c.result.counts;
  EXPECT_EQ(n.typesRead, 2);
  EXPECT_EQ(n.waypointsRead, 3);
  EXPECT_EQ(n.groupsRead, 1);
  EXPECT_EQ(n.routesRead, 1);
  EXPECT_EQ(n.routePointsRead, 3);
  EXPECT_EQ(n.tracksRead, 1);
  EXPECT_EQ(n.trackPointsRead, 6);
  EXPECT_EQ(n.trackPointsSkipped, 0);
  EXPECT_EQ(n.typesWritten, 2);
  EXPECT_EQ(n.waypointsWritten, 3);
  EXPECT_EQ(n.groupsWritten, 1);
  EXPECT_EQ(n.routesWritten, 1);
  EXPECT_EQ(n.routePointsWritten, 3);
  EXPECT_EQ(n.trackFilesWritten, 1);
  EXPECT_EQ(n.trackPointsKept, 6);
}

// An empty source still completes every step and writes an archive.
TEST_F(Conversion, AnEmptyDatabaseGivesAnArchiveOfEmptyLists) {
  const Converted c = Run(SourceRows{});
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.result.outcome, conv::RunOutcome::Converted);
  ASSERT_EQ(c.recorder.messages.size(), 1u);
  EXPECT_EQ(c.recorder.messages[0].text, ConvertedMessage(target()));
  // Every step starts its bar at 0 and, without rows, leaves it there.
  EXPECT_EQ(c.recorder.part, (std::vector<int>{0, 0, 0, 0}));
  // All four steps finish, so the total still reaches 100.
  EXPECT_EQ(c.recorder.total.back(), 100);
  EXPECT_TRUE(c.seen.types.empty());
  EXPECT_TRUE(c.seen.waypoints.empty());
  EXPECT_TRUE(c.seen.routes.empty());
  // Only the database: the track section of no files is empty.
  ASSERT_TRUE(c.archive.opened);
  // Same value as the run with tracks switched off, where no track file exists either.
  EXPECT_EQ(c.archive.contents, 0x02);
  EXPECT_TRUE(c.archive.tracks.empty());
}

TEST_F(Conversion, TypesTakeTheirIconOrACopyOfTheDefaultType) {
  // A 16 x 16 icon whose ground (the bottom-left pixel's colour) becomes
  // transparent; a 100 x 100 one is too large for the store.
  const vmtest::Bgra ground{200, 30, 10, 0}, mark{10, 220, 240, 0};
  // The mark is columns 5 to 10 above row 2; column 0 is all ground, so the bottom-left pixel is
  // ground whichever row counts as bottom.
  auto colour = [&](uint32_t x, uint32_t y) { return (x > 4 && x < 11 && y > 2) ? mark : ground; };
  // No pixel is masked.
  const auto none = [](uint32_t, uint32_t) { return false; };
  auto writeIcon = [&](const char* name, uint32_t side) {
    // One square image of the given side at 24 bits per pixel, coloured by colour and unmasked.
    const vmtest::Dib d{side, side, 24, {}, {}, colour, none};
    const vmtest::Bytes bytes = vmtest::Ico({{side, side, 24, vmtest::DibBytes(d)}});
    std::ofstream(dir_.path() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (dir_.path() / name).string();
  };
  // A file named as an icon that holds plain text, for the unreadable-icon warning.
  std::ofstream(dir_.path() / "broken.ico") << "no icon at all";
  SourceRows sourceRows;
  sourceRows.types = {{I(1), S("Harbour"), S(writeIcon("harbour.ico", 16))},
                      {I(2), S("Missing"), S("C:\\Program Files\\Ankrum Pro 3\\Icons\\nowhere.ico")},
                      {I(3), S("Broken"), S((dir_.path() / "broken.ico").string())},
                      {I(4), S("Large"), S(writeIcon("large.ico", 100))}};
  const Converted c = Run(sourceRows);
  ASSERT_EQ(c.error, "");
  ASSERT_EQ(c.seen.types.size(), 4u);
  std::map<std::string, const TypeSeen*> byName;
  for (const TypeSeen& t : c.seen.types) byName[t.name] = &t;

  const TypeSeen& harbour = *byName.at("Harbour");
  ASSERT_EQ(harbour.width, 16);
  ASSERT_EQ(harbour.height, 16);
  // Centre hotspot: (16 - 1) / 2 = 7.5; the 32 x 32 Large gives 15.5, and the default picture's
  // 16.0 shows which picture a type got.
  EXPECT_EQ(harbour.hotspotX, 7.5f);
  EXPECT_EQ(harbour.hotspotY, 7.5f);
  EXPECT_EQ(harbour.typeFlag, 0);
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const vmtest::Bgra b = colour(x, y);
      // Expected 0xAARRGGBB value: a mark pixel (blue 10, green 220, red 240) gives 0xFFF0DC0A,
      // and every ground pixel gets alpha 0.
      const uint32_t rgb = uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0];
      const uint32_t alpha = b == ground ? 0x00000000u : 0xFF000000u;
      // Pixel (x, y) is at index y * 16 + x of the stored icon.
      EXPECT_EQ(harbour.icon[y * 16 + x], alpha | rgb) << x << "," << y;
    }
  }
  // The overlay is the default type's, as loaded from its picture.
  EXPECT_EQ(harbour.overlay.size(), 16u * 16u);
  // The missing-icon type has the same overlay, so the overlay does not depend on the icon file.
  EXPECT_EQ(byName.at("Missing")->overlay, harbour.overlay);

  // A file that is missing and one that cannot be read both give the default icon.
  for (const char* name : {"Missing", "Broken"}) {
    const TypeSeen& t = *byName.at(name);
    EXPECT_EQ(t.icon, c.seen.defaultIcon) << name;
    EXPECT_EQ(t.hotspotX, 16.0f) << name;
  }
  // Only these two types warn, in row order; the oversized icon is resized without a warning.
  ASSERT_EQ(c.result.warnings.size(), 2u);
  EXPECT_EQ(c.result.warnings[0],
            "Table Waypoint types, row 2 (Type 2): the icon file C:\\Program Files\\Ankrum Pro "
            "3\\Icons\\nowhere.ico "
            "was not found; the type takes the default picture.");
  EXPECT_NE(c.result.warnings[1].find("broken.ico"), std::string::npos) << c.result.warnings[1];
  EXPECT_NE(c.result.warnings[1].find("(Type 3)"), std::string::npos) << c.result.warnings[1];

  // The 100 x 100 icon is stored at 32 x 32 instead of failing.
  EXPECT_EQ(byName.at("Large")->width, 32);
  EXPECT_EQ(byName.at("Large")->height, 32);
  EXPECT_EQ(byName.at("Large")->hotspotX, 15.5f);
}

TEST_F(Conversion, WaypointsGetTheFirstTypeOfTheirTypesDescription) {
  SourceRows sourceRows;
  // An 8 x 8 icon of one colour; its width tells whether a waypoint got the type made from this
  // row.
  const vmtest::Dib d{8,
                      8,
                      24,
                      {},
                      {},
                      [](uint32_t, uint32_t) {
                        return vmtest::Bgra{1, 2, 3, 0};
                      },
                      [](uint32_t, uint32_t) { return false; }};
  const vmtest::Bytes icon = vmtest::Ico({{8, 8, 24, vmtest::DibBytes(d)}});
  std::ofstream(dir_.path() / "first.ico", std::ios::binary)
      .write(reinterpret_cast<const char*>(icon.data()), static_cast<std::streamsize>(icon.size()));
  // Keys 6 and 1 share one description; the later row of key 6 shows that only the first row of a
  // key is read.
  sourceRows.types = {{I(6), S("Harbour"), S((dir_.path() / "first.ico").string())},
                      {I(1), S("Harbour"), kNull},
                      {I(6), S("Never read"), kNull},  // a later row of key 6
                      {I(7), kNull, kNull}};           // an empty description
  sourceRows.waypoints = {{I(1), I(1), S("by key 1"), 53.0, 5.0, I(1), I(0)},
                          {I(2), I(6), S("by key 6"), 53.0, 5.0, I(1), I(0)},
                          {I(3), I(99), S("by a key without a row"), 53.0, 5.0, I(1), I(0)}};
  const Converted c = Run(sourceRows);
  ASSERT_EQ(c.error, "");
  ASSERT_EQ(c.seen.waypoints.size(), 3u);
  for (const WaypointSeen& w : c.seen.waypoints) {
    // A negative type index means no made type; all three waypoints must have one in this run.
    ASSERT_GE(w.type, 0) << w.name;
    const TypeSeen& t = c.seen.types[w.type];
    if (w.name == "by a key without a row") {
      // No row reads as an empty description, which names the type of key 7.
      EXPECT_EQ(t.name, "");
    } else {
      // Both keys of "Harbour" give the first made, the one with the icon.
      EXPECT_EQ(t.name, "Harbour") << w.name;
      EXPECT_EQ(t.width, 8) << w.name;
    }
  }

  // Without a type of empty name, a key without a row gives the default type.
  sourceRows.types.pop_back();
  // The second run reuses the database path with the empty-description row removed.
  const Converted d2 = Run(sourceRows);
  ASSERT_EQ(d2.error, "");
  for (const WaypointSeen& w : d2.seen.waypoints) {
    if (w.name == "by a key without a row") {
      // -1 is the no-type index, the default type.
      EXPECT_EQ(w.type, -1);
    }
  }
}

TEST_F(Conversion, WaypointPositionsAreStoredInWgs84Radians) {
  SourceRows sourceRows;
  // Datum rows: key, description, ellipsoid key, then the x, y and z shifts in metres.
  sourceRows.datums.push_back({I(2), S("  European 1950 "), I(2), -87.0, -98.0, -121.0});
  sourceRows.datums.push_back({I(3), S("Harbour grid"), I(2), -87.5, 98.25, -121.0});
  // Ellipsoid row: key, then semi-major and semi-minor axes in metres, the +a and +b of the
  // pipeline below.
  sourceRows.ellipsoids.push_back({I(2), 6378388.0, 6356911.946});
  sourceRows.waypoints = {{I(1), I(0), S("wgs84"), 52.37, 4.9, I(1), I(0)},
                          {I(2), I(0), S("pole"), 90.0, 4.9, I(1), I(0)},
                          {I(3), I(0), S("chosen"), -33.5, 151.25, I(0), I(0)},
                          {I(4), I(0), S("european"), 52.37, 4.9, I(2), I(0)},
                          {I(5), I(0), S("harbour grid"), 52.37, 4.9, I(3), I(0)}};
  const GeodeticDatum* chosen = nullptr;
  int32_t status = 0;
  // A built-in datum of the library, chosen for key 0; status 0 means it was found.
  chosen = GeodeticDatumCreateByCode("NAS-C", &status);
  ASSERT_EQ(status, 0);
  const Converted c = Run(sourceRows, [&](conv::RunSettings& s) { s.chosenDatum = chosen; });
  ASSERT_EQ(c.error, "");
  auto at = [&](const char* name) { return c.seen.waypoints.at(c.seen.WaypointNamed(name)); };
  // Reference result: degrees to radians, then the library transform from WGS 84 to d in place;
  // the converter must match it exactly, since the doubles are compared with EXPECT_EQ.
  auto transformed = [&](double lat, double lon, const GeodeticDatum* d) {
    double p[3] = {lat * kRad, lon * kRad, 0.0};
    GeodeticDatumTransform3(p, geodesy().wgs84, p, d);
    return std::pair{p[0], p[1]};
  };
  // WGS 84 passes unchanged, and 90° is pi / 2 before and after.
  EXPECT_EQ(at("wgs84").latitude, 52.37 * kRad);
  EXPECT_EQ(at("wgs84").longitude, 4.9 * kRad);
  EXPECT_EQ(at("pole").latitude, std::numbers::pi / 2);
  // Key 0 is the chosen datum; a padded description of the old program's
  // names is the built-in datum.
  EXPECT_EQ(at("chosen").latitude, transformed(-33.5, 151.25, chosen).first);
  EXPECT_EQ(at("chosen").longitude, transformed(-33.5, 151.25, chosen).second);
  status = 0;
  // The built-in datum the padded description must resolve to; the inequality after makes sure the
  // transform moved the point.
  const auto european = transformed(52.37, 4.9, GeodeticDatumCreateByCode("EUR-A", &status));
  EXPECT_EQ(at("european").latitude, european.first);
  EXPECT_EQ(at("european").longitude, european.second);
  EXPECT_NE(at("european").latitude, 52.37 * kRad);

  // An unknown description is the datum of its shift and ellipsoid: PROJ's
  // Helmert shift on cartesian coordinates (the library's Y axis mirrored)
  // puts the point where we do.
  PJ_CONTEXT* ctx = proj_context_create();
  // Geodetic to cartesian on the row's ellipsoid, Helmert shift with y negated from the row's
  // 98.25, then back to geodetic on WGS 84.
  PJ* pj = proj_create(ctx,
                       "+proj=pipeline +step +proj=cart +a=6378388 +b=6356911.946 "
                       "+step +proj=helmert +x=-87.5 +y=-98.25 +z=-121 "
                       "+step +inv +proj=cart +ellps=WGS84");
  ASSERT_NE(pj, nullptr);
  // PROJ takes longitude first, here in radians.
  const PJ_COORD p = proj_trans(pj, PJ_FWD, proj_coord(4.9 * kRad, 52.37 * kRad, 0.0, 0));
  const WaypointSeen& grid = at("harbour grid");
  // Radian differences times 6378137 m give metres north and, scaled by the cosine of the
  // latitude, east; they must agree within 1 mm.
  const double north = (grid.latitude - p.lpz.phi) * 6378137.0;
  const double east = (grid.longitude - p.lpz.lam) * 6378137.0 * std::cos(p.lpz.phi);
  EXPECT_LT(std::hypot(north, east), 0.001);
  // The shift must move the point more than 10 m, so the 1 mm check cannot pass by leaving the
  // point where it was.
  EXPECT_GT(std::hypot(grid.latitude - 52.37 * kRad, grid.longitude - 4.9 * kRad) * 6378137.0, 10.0);
  proj_destroy(pj);
  proj_context_destroy(ctx);
}

// Names go into the archive in a Windows code page: 1252 unless chosen;
// what the page cannot hold becomes "?".
TEST_F(Conversion, NamesAreWrittenInTheCodePage) {
  // One name with a character outside 1252 and one with a character outside 1250.
  SourceRows sourceRows;
  sourceRows.waypoints = {{I(1), I(0), S("Sæby €"), 57.3, 10.5, I(1), I(0)},
                          {I(2), I(0), S("Győr"), 47.7, 17.6, I(1), I(0)}};
  Converted c = Run(sourceRows);
  ASSERT_EQ(c.error, "");
  // Split into two literals because "b" is a hex digit and would otherwise join the \xE6 escape.
  EXPECT_GE(c.seen.WaypointNamed("S\xE6"
                                 "by \x80"),
            0);
  // The one character 1252 cannot hold became "?".
  EXPECT_GE(c.seen.WaypointNamed("Gy?r"), 0);
  // Under 1250 the roles swap: the second name keeps its letter, the first loses its, and the euro
  // sign keeps \x80.
  c = Run(sourceRows, [](conv::RunSettings& s) { s.source.codePage = 1250; });
  ASSERT_EQ(c.error, "");
  EXPECT_GE(c.seen.WaypointNamed("Gy\xF5r"), 0);
  EXPECT_GE(c.seen.WaypointNamed("S?by \x80"), 0);
}

TEST_F(Conversion, GroupsOfOneDescriptionAreMerged) {
  SourceRows sourceRows;
  sourceRows.groups = {
      {I(4), S("Kattegat")}, {I(6), S("Kattegat")}, {I(1), S("Wadden")}, {I(4), S("Never read")}};
  sourceRows.waypoints = {{I(1), I(0), S("Skagen"), 57.7, 10.6, I(1), I(4)},
                          {I(2), I(0), S("Saeby"), 57.3, 10.5, I(1), I(6)},
                          {I(3), I(0), S("Harlingen"), 53.2, 5.4, I(1), I(1)},
                          {I(4), I(0), S("Nowhere"), 53.2, 5.4, I(1), I(99)}};
  const Converted c = Run(sourceRows);
  ASSERT_EQ(c.error, "");
  // Kattegat from keys 4 and 6, Wadden, and the empty name that key 99 falls into.
  ASSERT_EQ(c.seen.groups.size(), 3u);
  auto members = [&](const char* group) {
    std::set<std::string> names;
    const GroupSeen* g = c.seen.GroupNamed(group);
    if (g != nullptr)
      for (int m : g->members) names.insert(c.seen.waypoints[m].name);
    return names;
  };
  EXPECT_EQ(members("Kattegat"), (std::set<std::string>{"Skagen", "Saeby"}));
  EXPECT_EQ(members("Wadden"), (std::set<std::string>{"Harlingen"}));
  // A group key without a row joins the group of the empty name.
  EXPECT_EQ(members(""), (std::set<std::string>{"Nowhere"}));
  // Four rows read, including the unused second row of key 4, but only three groups written.
  EXPECT_EQ(c.result.counts.groupsRead, 4);
  EXPECT_EQ(c.result.counts.groupsWritten, 3);
}

TEST_F(Conversion, RoutesAreRebuiltByDescription) {
  SourceRows sourceRows;
  sourceRows.waypoints = {
      {I(1), I(0), S("A"), 53.1, 5.1, I(1), I(0)},   {I(2), I(0), S("B"), 53.2, 5.2, I(1), I(0)},
      {I(3), I(0), S("Dup"), 53.3, 5.3, I(1), I(0)}, {I(4), I(0), S("Dup"), 54.4, 6.4, I(1), I(0)},
      {I(5), I(0), S("C"), 53.5, 5.5, I(1), I(0)},   {I(5), I(0), S("Never"), 1.0, 1.0, I(1), I(0)}};
  sourceRows.routes = {{I(1), S("Tour")},
                       {I(2), S("Crossing")},
                       {I(3), S("Tour")},
                       {I(4), S("Unused")},
                       {I(1), S("Never read")}};
  // Route 1 takes A, B, A, C; route 3 (also Tour) takes C; route 2 takes waypoint 4, the second
  // Dup; route key 9 has no row and takes waypoint 3.
  sourceRows.routePoints = {{I(1), I(1)}, {I(1), I(2)}, {I(2), I(4)}, {I(3), I(5)},
                            {I(1), I(1)}, {I(9), I(3)}, {I(1), I(5)}};
  const Converted c = Run(sourceRows);
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.result.outcome, conv::RunOutcome::Converted);
  std::map<std::string, std::vector<std::string>> routes;
  std::map<std::string, std::vector<double>> latitudes;
  for (const RouteSeen& r : c.seen.routes) {
    for (const RoutePointSeen& p : r.points) {
      routes[r.name].push_back(c.seen.waypoints[p.waypoint].name);
      latitudes[r.name].push_back(c.seen.waypoints[p.waypoint].latitude);
      EXPECT_EQ(p.radius, 50.0f);
    }
  }
  // The Unused row has no points and gives no route.
  EXPECT_EQ(routes.size(), 3u) << "no route for a row no point refers to";
  // Both rows of "Tour" make one route, in row order; a waypoint may come twice.
  EXPECT_EQ(routes["Tour"], (std::vector<std::string>{"A", "B", "C", "A", "C"}));
  // The waypoint of a duplicate name is the first made.
  EXPECT_EQ(routes["Crossing"], (std::vector<std::string>{"Dup"}));
  // The latitude of waypoint key 3, although the row named key 4, proves the point was looked up
  // by name.
  EXPECT_EQ(latitudes["Crossing"][0], 53.3 * kRad);
  // A route key without a row gives a route with an empty name.
  EXPECT_EQ(routes[""], (std::vector<std::string>{"Dup"}));
  // All seven point rows written: five in Tour, one in Crossing, one in the empty-named route.
  EXPECT_EQ(c.result.counts.routePointsWritten, 7);
}

TEST_F(Conversion, ARoutePointWithoutItsWaypointStopsAndWritesWhatWasBuilt) {
  SourceRows sourceRows;
  sourceRows.types = {{I(1), S("Buoy"), kNull}};
  sourceRows.waypoints = {{I(1), I(1), S("A"), 53.1, 5.1, I(1), I(0)},
                          {I(2), I(1), S("B"), 53.2, 5.2, I(1), I(0)}};
  sourceRows.routes = {{I(1), S("Tour")}, {I(2), S("Later")}};
  // The third point of Tour names waypoint 77, which has no row; the step stops there with two
  // points built and never reaches Later.
  sourceRows.routePoints = {{I(1), I(1)}, {I(1), I(2)}, {I(1), I(77)}, {I(2), I(1)}};
  sourceRows.tracks = {{I(1), S("never converted")}};
  sourceRows.trackData = KeptTrack(1, 4, kDay);
  const Converted c = Run(sourceRows);
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.result.outcome, conv::RunOutcome::StepStopped);
  ASSERT_EQ(c.recorder.messages.size(), 1u) << "no closing message";
  EXPECT_EQ(c.recorder.messages[0].type, conv::MessageType::Error);
  // Nothing follows "Waypoint:" because the missing waypoint has no description.
  EXPECT_EQ(c.recorder.messages[0].text,
            "Waypoint: , part of route: Tour could not be found.\r\n"
            "Check the route in Ankrum 3 and solve the problem there.");
  EXPECT_EQ(c.result.stopMessage, c.recorder.messages[0].text);
  // One value fewer than a finished run and no 100, since the run ends in the route step.
  EXPECT_EQ(c.recorder.total, (std::vector<int>{0, 25, 50, 75}));
  EXPECT_EQ(c.formEnabled, (std::vector<bool>{false, true}));
  // Only Tour with its two points reaches the writer; Later is never built.
  ASSERT_EQ(c.seen.routes.size(), 1u);
  EXPECT_EQ(c.seen.routes[0].points.size(), 2u);
  EXPECT_EQ(c.seen.types.size(), 1u);
  EXPECT_EQ(c.seen.waypoints.size(), 2u);
  ASSERT_TRUE(c.archive.opened);
  // The track had rows, but its step never ran, while the database part was still written.
  EXPECT_TRUE(c.archive.tracks.empty());
  EXPECT_GT(c.archive.databaseSize, 0);
}

TEST_F(Conversion, AWaypointOfTheChosenDatumStopsWhenNoneIsChosen) {
  SourceRows sourceRows;
  sourceRows.waypoints = {{I(1), I(0), S("Harlingen"), 53.0, 5.0, I(1), I(0)},
                          {I(2), I(0), S("Lighthouse"), 53.0, 5.0, I(0), I(0)},
                          {I(3), I(0), S("Later"), 53.0, 5.0, I(1), I(0)}};
  // Tracks are off so no other step needs a datum; without one, a waypoint of key 0 cannot be
  // converted.
  const Converted c = Run(sourceRows, [](conv::RunSettings& s) {
    s.convertTracks = false;
    s.chosenDatum = nullptr;
  });
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.result.outcome, conv::RunOutcome::StepStopped);
  ASSERT_EQ(c.recorder.messages.size(), 1u);
  EXPECT_EQ(c.recorder.messages[0].text,
            "Waypoint: Lighthouse uses the geodetic datum chosen for the conversion, but no datum has been "
            "chosen.\r\nChoose a geodetic datum and try again.");
  // The waypoints before it are written; it and those after it are not.
  ASSERT_EQ(c.seen.waypoints.size(), 1u);
  EXPECT_EQ(c.seen.waypoints[0].name, "Harlingen");
  // The stopped run still writes an archive.
  EXPECT_TRUE(c.archive.opened);
}

TEST_F(Conversion, TracksKeepTheirValidPointsInDateOrder) {
  SourceRows sourceRows;
  sourceRows.tracks = {{I(3), S("Reversed")},
                       {I(5), S("Same")},
                       {I(6), S("Same")},
                       {I(7), S("One point")},
                       {I(8), S("No points")}};
  // Eight good points in reverse date order, so the converter has to sort them.
  std::vector<Row> points = KeptTrack(3, 8, kDay);
  std::reverse(points.begin(), points.end());
  // Rows to skip: no date, a date before the epoch, and a zero coordinate.
  points.insert(points.begin() + 2, {I(3), 0.0, 53.0, 5.0});
  // Each insert shifts the rows after it; the four bad rows end at positions 2, 4, 5 and 6 among
  // the reversed good ones.
  points.insert(points.begin() + 4, {I(3), -2.5, 53.0, 5.0});
  // Zero latitude here and zero longitude in the next row are both skipped.
  points.insert(points.begin() + 5, {I(3), kDay + 0.5, 0.0, 5.0});
  points.insert(points.begin() + 6, {I(3), kDay + 0.6, 53.0, 0.0});
  // Tracks 5 and 6 share the name Same but remain separate files.
  for (const Row& r : KeptTrack(5, 3, kDay + 1)) points.push_back(r);
  for (const Row& r : KeptTrack(6, 3, kDay + 2)) points.push_back(r);
  // Track 7 gets one valid point and one with zero latitude; track 8 has no rows at all.
  points.push_back({I(7), kDay + 3, 53.0, 5.0});
  points.push_back({I(7), kDay + 3 + kSecond, 0.0, 5.0});
  sourceRows.trackData = points;
  const Converted c = Run(sourceRows);
  ASSERT_EQ(c.error, "");
  ASSERT_TRUE(c.archive.opened);
  std::vector<std::string> entries;
  for (const TrackRead& t : c.archive.tracks) entries.push_back(t.file);
  // Files come in key order; tracks 7 and 8 give none.
  EXPECT_EQ(entries, (std::vector<std::string>{"Ankrum3Track (3).trk", "Ankrum3Track (5).trk",
                                               "Ankrum3Track (6).trk"}));
  const TrackRead& reversed = c.archive.tracks.at(0);
  EXPECT_EQ(reversed.name, "Reversed");
  ASSERT_EQ(reversed.points.size(), 8u);
  const std::vector<Row> expected = KeptTrack(3, 8, kDay);
  for (size_t i = 0; i < 8; ++i) {
    // Times are compared in days within 1e-9.
    EXPECT_NEAR(reversed.points[i].time, std::get<double>(expected[i][1]), 1e-9) << i;
    // WGS 84 positions pass unchanged into the track units.
    EXPECT_EQ(reversed.points[i].latitude,
              static_cast<int32_t>(std::floor(std::get<double>(expected[i][2]) * kRad * 63781370.0 + 0.5)))
        << i;
    EXPECT_EQ(reversed.points[i].longitude, static_cast<int32_t>(std::floor(5.0 * kRad * 63781370.0 + 0.5)));
  }
  EXPECT_EQ(c.archive.tracks.at(1).name, "Same");
  EXPECT_EQ(c.archive.tracks.at(2).name, "Same");
  const conv::RunCounts& n = c.result.counts;
  EXPECT_EQ(n.tracksRead, 5);
  // 12 rows for track 3 (8 good, 4 bad), 3, 3 and 2 for track 7; the 5 skipped are the 4 bad rows
  // and track 7's zero latitude.
  EXPECT_EQ(n.trackPointsRead, 12 + 3 + 3 + 2);
  EXPECT_EQ(n.trackPointsSkipped, 5);
  EXPECT_EQ(n.trackFilesWritten, 3);
  // Track 7's one valid point is neither skipped nor kept, since its track writes no file.
  EXPECT_EQ(n.trackPointsKept, 8 + 3 + 3);
}

TEST_F(Conversion, TrackPointsComeFromTheChosenDatum) {
  SourceRows sourceRows;
  sourceRows.tracks = {{I(1), S("European")}};
  // Three points near 55, 10, converted from the chosen datum rather than passed unchanged.
  sourceRows.trackData = KeptTrack(1, 3, kDay, 55.0, 10.0);
  int32_t status = 0;
  const GeodeticDatum* european = GeodeticDatumCreateByCode("EUR-A", &status);
  const Converted c = Run(sourceRows, [&](conv::RunSettings& s) { s.chosenDatum = european; });
  ASSERT_EQ(c.error, "");
  ASSERT_EQ(c.archive.tracks.size(), 1u);
  ASSERT_EQ(c.archive.tracks[0].points.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    double p[3] = {std::get<double>(sourceRows.trackData[i][2]) * kRad, 10.0 * kRad, 0.0};
    // Same transform and direction as the waypoint reference, so track points and waypoints agree.
    GeodeticDatumTransform3(p, geodesy().wgs84, p, european);
    EXPECT_EQ(c.archive.tracks[0].points[i].latitude,
              static_cast<int32_t>(std::floor(p[0] * 63781370.0 + 0.5)));
    EXPECT_EQ(c.archive.tracks[0].points[i].longitude,
              static_cast<int32_t>(std::floor(p[1] * 63781370.0 + 0.5)));
  }
}

TEST_F(Conversion, EveryPartOfALongTrackGoesIntoTheArchive) {
  SourceRows sourceRows;
  sourceRows.tracks = {{I(1), S("Season")}};
  // 12600 points, each kept by thinning, so the split point alone sets the file sizes.
  sourceRows.trackData = KeptTrack(1, 12600, kDay, 40.0, 3.0);
  const Converted c = Run(sourceRows);
  ASSERT_EQ(c.error, "");
  ASSERT_EQ(c.archive.tracks.size(), 2u);
  EXPECT_EQ(c.archive.tracks[0].file, "Ankrum3Track (1).trk");
  // The first file holds 10001 points; the second starts again with the 10001st, so 10001 + 2600 =
  // 12601 kept for 12600 rows.
  EXPECT_EQ(c.archive.tracks[0].points.size(), 10001u);
  // The track continues under a name of the date of its 10001st point.
  EXPECT_EQ(c.archive.tracks[1].points.size(), 2600u);
  EXPECT_NE(c.archive.tracks[1].file, c.archive.tracks[0].file);
  EXPECT_EQ(c.archive.tracks[1].entry + ".trk", c.archive.tracks[1].file);
  EXPECT_EQ(c.archive.tracks[1].points.front().latitude, c.archive.tracks[0].points.back().latitude);
  // The distance restarts at 0 in the continued file.
  EXPECT_EQ(c.archive.tracks[1].points.front().distance, 0);
  EXPECT_EQ(c.result.counts.trackFilesWritten, 2);
  EXPECT_EQ(c.result.counts.trackPointsKept, 12601);
}

TEST_F(Conversion, WithoutTracksTheTotalEndsAt99) {
  SourceRows sourceRows;
  sourceRows.tracks = {{I(1), S("left out")}};
  sourceRows.trackData = KeptTrack(1, 4, kDay);
  const Converted c = Run(sourceRows, [](conv::RunSettings& s) {
    s.convertTracks = false;
    s.chosenDatum = nullptr;
  });
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.result.outcome, conv::RunOutcome::Converted);
  // With three steps each one adds 33, so the total ends at 99 instead of 100.
  EXPECT_EQ(c.recorder.total, (std::vector<int>{0, 33, 66, 99}));
  EXPECT_EQ(c.recorder.labels.size(), 3u);
  EXPECT_TRUE(c.seen.trackFiles.empty());
  ASSERT_TRUE(c.archive.opened);
  EXPECT_EQ(c.archive.contents, 0x02);
  EXPECT_TRUE(c.archive.tracks.empty());
  // Nothing is written to the tracks folder either.
  EXPECT_TRUE(fs::is_empty(tracks()));
}

TEST_F(Conversion, AMissingTableStopsItsStep) {
  SourceRows sourceRows;
  sourceRows.types = {{I(1), S("Buoy"), kNull}};
  // omit leaves the named table out of the source database.
  sourceRows.omit = {"Waypoints"};
  Converted c = Run(sourceRows);
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.result.outcome, conv::RunOutcome::StepStopped);
  ASSERT_EQ(c.recorder.messages.size(), 1u);
  EXPECT_EQ(c.recorder.messages[0].text,
            "The table waypoints in the given Ankrum 3 database could not be opened.\r\n"
            "Be sure that the given database is a Ankrum 3 database.");
  // The types step finished before the waypoint step stopped, and an archive was still written.
  EXPECT_EQ(c.seen.types.size(), 1u);
  EXPECT_TRUE(c.archive.opened);

  sourceRows = SourceRows{};
  sourceRows.tracks = {{I(1), S("no data")}};
  // A missing track data table stops the track step in the same way.
  sourceRows.omit = {"Track data"};
  c = Run(sourceRows);
  ASSERT_EQ(c.recorder.messages.size(), 1u);
  EXPECT_NE(c.recorder.messages[0].text.find("The table Track data in"), std::string::npos);
  EXPECT_EQ(c.result.outcome, conv::RunOutcome::StepStopped);
}

TEST_F(Conversion, ADatabaseThatCannotBeReadWritesNothing) {
  // A text file, so the reader cannot connect and no step runs.
  std::ofstream(dir_.path() / "gps.mdb") << "not an Access database";
  const Converted c = RunOn(dir_.path() / "gps.mdb");
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.result.outcome, conv::RunOutcome::NotConnected);
  ASSERT_EQ(c.recorder.messages.size(), 1u);
  EXPECT_EQ(c.recorder.messages[0].type, conv::MessageType::Error);
  EXPECT_EQ(c.recorder.messages[0].text,
            "Could not connect to the Ankrum Pro 3 database given by you\r\n"
            "Check the file path and be sure the given file is a Ankrum Pro 3 database.");
  // The reader's own error detail is kept in the result.
  EXPECT_FALSE(c.result.readerDetail.empty());
  // The form is never disabled, since connecting fails before any step.
  EXPECT_TRUE(c.formEnabled.empty());
  EXPECT_FALSE(fs::exists(archive()));
}

// Failures that end the run throw after releasing everything; the archive
// is not written, and one that was there stays as it was.
TEST_F(Conversion, FailuresThrowAndLeaveTheArchiveAlone) {
  // Placeholder archive; every case must leave exactly these bytes.
  std::ofstream(archive()) << "an older archive";
  struct Case {
    const char* what;
    std::function<void(SourceRows&)> sourceRows;
    std::function<void(conv::RunSettings&)> settings;
    std::string message;
  };
  const std::string longName(300, 'x');
  const std::vector<Case> cases = {
      {"a Null latitude",
       [](SourceRows& s) {
         // The message gives the table, the column, the row counted from 1 and the waypoint key.
         s.waypoints = {{I(17), I(0), S("Null"), kNull, 5.0, I(1), I(0)}};
       },
       {},
       "Table Waypoints, column Latitude, row 1: Null cannot be read as a number (Waypoint 17)"},
      {"a Null track date",
       [](SourceRows& s) {
         s.tracks = {{I(4), S("t")}};
         s.trackData = {{I(4), kNull, 53.0, 5.0}};
       },
       {},
       "Table Track data, column Date, row 1: Null cannot be read as a number (Track 4)"},
      {"a name too long for the store",
       [&](SourceRows& s) {
         // The source holds the 300-character text, so the failure comes from the store, whose
         // status text fills the message.
         s.memoDescriptions = true;
         s.waypoints = {{I(1), I(0), S(longName), 53.0, 5.0, I(1), I(0)}};
       },
       {},
       "Table Waypoints, column Description, row 1: " + std::string(ErrorToStr(0xA0028)) + " (Waypoint 1)"},
      {"a track file that cannot be written",
       [](SourceRows& s) {
         s.tracks = {{I(1), S("t")}};
         s.trackData = KeptTrack(1, 3, kDay);
       },
       [&](conv::RunSettings& s) { s.tracksFolder = dir_.path() / "no tracks folder"; },
       "The track file " + (dir_.path() / "no tracks folder" / "Ankrum3Track (1).trk").string() +
           " cannot be written: " + ErrorToStr(0x15)},
      {"no table of waypoint types",
       [](SourceRows& s) { s.omit = {"Waypoint types"}; },
       {},
       "The table Waypoint types in the given Ankrum 3 database could not be opened.\r\n"
       "Be sure that the given database is a Ankrum 3 database."},
      {"a missing default icon", [](SourceRows&) {},
       [&](conv::RunSettings& s) { s.imagesFolder = dir_.path() / "no pictures"; }, ErrorToStr(0x15)},
  };
  // Each case starts from fresh rows in the same fixture directory; Run replaces gps.mdb each time
  // and the placeholder archive stays.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SourceRows sourceRows;
    k.sourceRows(sourceRows);
    const Converted c = Run(sourceRows, k.settings);
    EXPECT_EQ(c.error, k.message);
    EXPECT_FALSE(c.written);
    EXPECT_EQ(FileBytes(archive()), "an older archive");
    EXPECT_TRUE(c.recorder.messages.empty());
    EXPECT_EQ(c.formEnabled, (std::vector<bool>{false})) << "the form stays disabled";
  }
}

TEST_F(Conversion, LibraryStatusesCarryTheirMessage) {
  // The message follows the current language, so what() must equal ErrorToStr in Dutch too.
  SetCurrentLanguage(kLangDutch);
  const conv::LibraryError e(0xA0028);
  EXPECT_EQ(e.status(), 0xA0028);
  EXPECT_STREQ(e.what(), ErrorToStr(0xA0028));
  EXPECT_NO_THROW(conv::CheckStatus(0));
  // Any nonzero status throws a LibraryError.
  EXPECT_THROW(conv::CheckStatus(0x10000), conv::LibraryError);
  // Switched back so nothing after this runs in Dutch.
  SetCurrentLanguage(kLangEnglish);
}

TEST_F(Conversion, ATargetFolderGetsItsDelimiterOnce) {
  // With and without a trailing "/"; both must give the same message and archive path.
  for (const std::string& folder : {target().string(), target().string() + "/"}) {
    const Converted c = Run(SourceRows{}, [&](conv::RunSettings& s) { s.targetFolder = folder; });
    ASSERT_EQ(c.recorder.messages.size(), 1u);
    EXPECT_EQ(c.recorder.messages[0].text, ConvertedMessage(target()));
    EXPECT_EQ(c.result.archive, archive());
  }
}

// The part bar moves by 100 / rows, summed in single precision and shown
// rounded with halves to even.
TEST(StepProgress, RoundsTheSinglePrecisionSumHalfToEven) {
  struct Case {
    size_t rows;
    std::vector<int> shown;  // 0, then after each row
  };
  const Case cases[] = {
      {8, {0, 12, 25, 38, 50, 62, 75, 88, 100}},
      {3, {0, 33, 67, 100}},
      {1, {0, 100}},
  };
  for (const Case& k : cases) {
    Recorder r;
    conv::StepProgress progress(r, r, k.rows);
    for (size_t i = 0; i < k.rows; ++i) progress.RowDone();
    EXPECT_EQ(r.part, k.shown) << k.rows;
    // Each RowDone pumps once.
    EXPECT_EQ(r.pumps, static_cast<int>(k.rows));
  }
  // 200 rows step by exactly 0.5: 0.5 shows 0, 1.5 shows 2, 2.5 shows 2.
  Recorder r;
  conv::StepProgress progress(r, r, 200);
  for (int i = 0; i < 5; ++i) progress.RowDone();
  // Six values: the starting 0, then one after each of the five rows, 1.0 showing 1 and 2.0
  // showing 2.
  EXPECT_EQ(r.part, (std::vector<int>{0, 0, 1, 2, 2, 2}));
  // A sum just above 100 still shows 100.
  EXPECT_EQ(conv::ProgressPercent(100.00001f), 100);
}

}  // namespace
