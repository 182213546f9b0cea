// ankrum3-convert run as the program runs it, on databases written by the
// test: its output, its report and its exit statuses.
#include "cli_app.h"

#include <gtest/gtest.h>

#include <sstream>

#include "conversion_fixture.h"
#include "helper_location.h"
#include "library_binding.h"
#include "support/gpx_readback.h"

namespace {

using namespace convtest;
using namespace gpxtest;

// What one run left behind: the exit status, which stays -1 until RunCli returns, and the text it
// wrote to standard output and standard error.
struct Outcome {
  int exit = -1;
  std::string out, err;
};

// Each test gets a fresh temporary folder that holds the written database, the target folder and
// any GPX or log files, so runs in one test never see another test's files.
class Cli : public ::testing::Test {
protected:
  // The target folder must already exist, because a run whose target folder is missing fails with
  // kExitFailed (see ExitStatusesTellTheOutcome).
  void SetUp() override { fs::create_directories(target()); }
  fs::path target() const { return dir_.path() / "target"; }
  // The file a successful or stopped run writes into the target folder; its name matches the path
  // printed in the report checked by ConvertsAndReportsWhatItReadAndWrote.
  fs::path archive() const { return target() / "Ankrum3.a4db"; }

  // Runs the program in process: terminal chooses between a redrawn progress bar and plain
  // progress lines, and an empty readerHelper leaves the reader helper to the environment's
  // default, while a path replaces it. The images folder always points at the source tree's
  // pictures.
  Outcome Run(std::vector<std::string> args, bool terminal = false, const fs::path& readerHelper = {}) {
    // The views point into the strings of args, which is a by-value parameter and so lives until
    // RunCli has returned.
    std::vector<std::string_view> views(args.begin(), args.end());
    conv::cli::CliEnvironment environment;
    environment.terminal = terminal;
    environment.readerHelper = readerHelper;
    environment.imagesFolder = ImagesFolder();
    std::ostringstream out, err;
    Outcome o;
    // Whatever the program would print to stdout and stderr ends up in out and err, so tests can
    // compare the whole text.
    o.exit = conv::cli::RunCli(views, environment, out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
  }
  // A database with a waypoint of each datum key and a track; its GPS datum
  // is the datum of key gps (2: a built-in one, 3: one defined by its shift).
  fs::path Database(int64_t gps = 2, const std::function<void(SourceRows&)>& adjust = {}) {
    // Keys 2 and 3 are added after the default WGS-84 row of key 1, and both use ellipsoid 2; they
    // differ only in their shift.
    SourceRows sourceRows;
    sourceRows.datums.push_back({I(2), S("European 1950"), I(2), -87.0, -98.0, -121.0});
    sourceRows.datums.push_back({I(3), S("Harbour grid"), I(2), -87.5, 98.25, -121.0});
    sourceRows.ellipsoids.push_back({I(2), 6378388.0, 6356911.946});
    // The single System row names the GPS datum by its key, so gps 3 makes the defined datum the
    // GPS datum.
    sourceRows.system = {{I(gps)}};
    sourceRows.types = {{I(1), S("Harbour"), kNull}};
    sourceRows.groups = {{I(1), S("Wadden")}};
    // Columns are Waypoint, Type, Description, Latitude, Longitude, Datum and Group: Harlingen is
    // in datum 1 and Vlieland in datum 3, both of type 1 and group 1.
    sourceRows.waypoints = {{I(1), I(1), S("Harlingen"), 53.17, 5.41, I(1), I(1)},
                            {I(2), I(1), S("Vlieland"), 53.29, 5.09, I(3), I(1)}};
    sourceRows.routes = {{I(1), S("Tour")}};
    // Route 1 visits waypoint 1 and then waypoint 2, which the report counts as 2 route points.
    sourceRows.routePoints = {{I(1), I(1)}, {I(1), I(2)}};
    sourceRows.tracks = {{I(1), S("Out")}};
    // The first two points are 0.001 day (86.4 s) apart; the third has date 0.0, so it is the one
    // skipped point in the report and thinning keeps 2 of the 3.
    sourceRows.trackData = {
        {I(1), 40000.0, 53.0, 5.0}, {I(1), 40000.001, 53.01, 5.0}, {I(1), 0.0, 53.0, 5.0}};
    // adjust runs after the defaults are filled in, so a test can change or add to any table
    // before it is written.
    if (adjust) adjust(sourceRows);
    // Every call writes the same gps.mdb, replacing the database of an earlier call in the same
    // test.
    return WriteSource(dir_.path() / "gps.mdb", sourceRows);
  }

  vmtest::TempDir dir_;
};

TEST_F(Cli, ConvertsAndReportsWhatItReadAndWrote) {
  const fs::path db = Database();
  // Options may come before or after the database name.
  const Outcome o = Run({"-o", target().string(), db.string(), "--language", "en"});
  EXPECT_EQ(o.exit, conv::kExitSuccess) << o.err;
  EXPECT_TRUE(fs::exists(archive()));
  const std::string expected = "The database has been converted successfully and save to:\n\n" +
                               target().string() +
                               "/Ankrum3.a4db\n"
                               "Read from " +
                               db.string() +
                               ":\n"
                               "         1  waypoint types\n"
                               "         2  waypoints\n"
                               "         1  groups\n"
                               "         1  routes\n"
                               "         2  route points\n"
                               "         1  tracks\n"
                               "         3  track points\n"
                               "         1  track points skipped (no date, or a latitude or longitude of 0)\n"
                               "Written to " +
                               archive().string() +
                               ":\n"
                               "         1  waypoint types\n"
                               "         2  waypoints\n"
                               "         1  groups\n"
                               "         1  routes\n"
                               "         2  route points\n"
                               "         1  track files\n"
                               "         2  track points kept after thinning\n";
  // The read side counts all 3 track points and reports the skipped one separately, while the
  // written side counts one track file and 2 thinned points.
  EXPECT_EQ(o.out, expected);
  // Progress as plain lines when the error stream is no terminal.
  EXPECT_EQ(o.err,
            "Waypoint types...\nTotal: 25%\nWaypoints...\nTotal: 50%\nRoutes...\nTotal: 75%\n"
            "Tracks...\nTotal: 100%\n");
}

// Uses the "--target=" spelling and a terminal: each redraw starts with a carriage return and the
// erase-line escape, and shows the part bar, the total bar and the current step's label.
TEST_F(Cli, SpeaksDutchAndDrawsABarOnATerminal) {
  const Outcome o = Run({Database().string(), "--target=" + target().string(), "--language", "nl"}, true);
  EXPECT_EQ(o.exit, conv::kExitSuccess) << o.err;
  EXPECT_NE(o.out.find("De database is succesvol geconverteerd"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Gelezen uit "), std::string::npos);
  EXPECT_NE(o.out.find("trajectpunten behouden na uitdunnen"), std::string::npos);
  EXPECT_NE(
      o.err.find("\r\033[K[####################] 100%  Totaal: [####################] 100%  Trajecten..."),
      std::string::npos)
      << o.err;
  // After the last redraw the error text still ends with a newline.
  EXPECT_EQ(o.err.back(), '\n');
}

// With --quiet a successful run prints nothing at all, but a failure still writes its message to
// the error stream.
TEST_F(Cli, QuietShowsOnlyErrors) {
  Outcome o = Run({"--quiet", "-o", target().string(), Database().string()});
  EXPECT_EQ(o.exit, conv::kExitSuccess);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  o = Run({"--quiet", "-o", target().string(), (dir_.path() / "missing.mdb").string()});
  EXPECT_EQ(o.exit, conv::kExitFailed);
  EXPECT_NE(o.err, "");
}

// The datum of track points and of waypoints of key 0.
TEST_F(Cli, TheDatumComesFromTheOptionOrTheGpsDatum) {
  // what names the case for SCOPED_TRACE; err is text that must appear in the error stream, or,
  // when empty, the error stream must be empty.
  struct Case {
    const char* what;
    int64_t gps;
    std::vector<std::string> options;
    int exit;
    std::string err;
  };
  // The defined datum only matters when there are tracks to convert: --no-tracks or a --datum code
  // removes the need for it. The lowercase "eur-a" is accepted, although the list prints the code
  // as EUR-A.
  const Case cases[] = {
      {"a built-in GPS datum", 2, {}, conv::kExitSuccess, ""},
      {"a defined GPS datum and tracks",
       3,
       {},
       conv::kExitUsage,
       "The database's GPS datum is not one of the built-in datums."},
      {"a defined GPS datum without tracks", 3, {"--no-tracks"}, conv::kExitSuccess, ""},
      {"a datum code", 3, {"--datum", "eur-a"}, conv::kExitSuccess, ""},
      {"an unknown datum code", 2, {"--datum", "XYZ"}, conv::kExitUsage, "Unknown datum code: XYZ."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Removing the archive left by the previous case makes the existence check below depend on
    // this case alone.
    fs::remove(archive());
    // --quiet keeps progress out of the error stream, so on success it must be empty and on
    // failure it holds only the message.
    std::vector<std::string> args = {"--quiet", "--language",      "en",
                                     "-o",      target().string(), Database(k.gps).string()};
    args.insert(args.end(), k.options.begin(), k.options.end());
    const Outcome o = Run(args);
    EXPECT_EQ(o.exit, k.exit) << o.err;
    if (k.err.empty()) {
      EXPECT_EQ(o.err, "");
    } else {
      EXPECT_NE(o.err.find(k.err), std::string::npos) << o.err;
    }
    // A usage error writes no archive; only a successful case leaves one behind.
    EXPECT_EQ(fs::exists(archive()), k.exit == conv::kExitSuccess);
  }
}

TEST_F(Cli, ExitStatusesTellTheOutcome) {
  // A file with the database's extension whose bytes are plain text, used further down for the
  // connection failure.
  std::ofstream(dir_.path() / "text.mdb") << "not a database";
  // The extra route point names waypoint 42, which does not exist: the routes step stops, but what
  // was built so far is still written and reported, and the exit status is kExitStepStopped.
  const fs::path stopped = Database(2, [](SourceRows& s) { s.routePoints.push_back({I(1), I(42)}); });
  Outcome o = Run({"--language", "en", "-o", target().string(), stopped.string()});
  EXPECT_EQ(o.exit, conv::kExitStepStopped);
  // The waypoint's name is empty in the message because the waypoint could not be found.
  EXPECT_NE(o.err.find("Waypoint: , part of route: Tour could not be found.\nCheck the route"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("The conversion stopped early; " + archive().string()), std::string::npos);
  EXPECT_TRUE(fs::exists(archive()));
  EXPECT_NE(o.out.find("Written to"), std::string::npos);

  // Index 3 is the Latitude column of the second waypoint; a Null there fails the whole run, and
  // the message counts rows from 1, hence row 2.
  const fs::path broken = Database(2, [](SourceRows& s) { s.waypoints[1][3] = kNull; });
  // The archive of the stopped run is removed first, so the check below shows that a failed run
  // writes nothing.
  fs::remove(archive());
  o = Run({"--language", "en", "-o", target().string(), broken.string()});
  EXPECT_EQ(o.exit, conv::kExitFailed);
  EXPECT_NE(
      o.err.find("The conversion failed: Table Waypoints, column Latitude, row 2: Null cannot be read as a "
                 "number (Waypoint 2)\nNothing was written."),
      std::string::npos)
      << o.err;
  EXPECT_FALSE(fs::exists(archive()));

  // A file that is not an Access database fails at the connection, before any step runs.
  o = Run({"--language", "en", "-o", target().string(), (dir_.path() / "text.mdb").string()});
  EXPECT_EQ(o.exit, conv::kExitFailed);
  EXPECT_NE(o.err.find("Could not connect to the Ankrum Pro 3 database"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("is damaged or is not an Access database"), std::string::npos) << o.err;

  // A target folder that does not exist is a failure with its own message, not a usage error.
  o = Run({"--language", "en", "-o", (dir_.path() / "nowhere").string(), Database().string()});
  EXPECT_EQ(o.exit, conv::kExitFailed);
  EXPECT_NE(o.err.find("The target folder " + (dir_.path() / "nowhere").string() + " does not exist."),
            std::string::npos);

  // No database is a usage error whose message carries the hint to --help on a second line.
  o = Run({"--language", "en"});
  EXPECT_EQ(o.exit, conv::kExitUsage);
  EXPECT_EQ(o.err, "No database given.\nTry 'ankrum3-convert --help' for more information.\n");
  // rfind with position 0 only matches at the start, so this checks that the Dutch usage text
  // opens the output.
  o = Run({"--language", "nl", "--help"});
  EXPECT_EQ(o.exit, conv::kExitSuccess);
  EXPECT_EQ(o.out.rfind("Gebruik: ankrum3-convert", 0), 0u);
  o = Run({"--version"});
  EXPECT_EQ(o.exit, conv::kExitSuccess);
  EXPECT_EQ(o.out.rfind("ankrum3-convert ", 0), 0u);
}

// The datum decision takes what the run reads: one reader process a run.
TEST_F(Cli, ReadsTheDatabaseOnce) {
  // The counting reader is a shell script that appends one "read" line to the log and then execs
  // the real helper with the same arguments, so each reader process started leaves one line.
  const fs::path helper = conv::FindReaderHelper();
  ASSERT_FALSE(helper.empty());
  const fs::path log = dir_.path() / "reads.log";
  const fs::path counting = dir_.path() / "counting-reader";
  std::ofstream(counting) << "#!/bin/sh\necho read >>" << ShellQuoted(log.string()) << "\nexec "
                          << ShellQuoted(helper.string()) << " \"$@\"\n";
  // owner_all includes the execute bit, which the script needs to be started as a reader.
  fs::permissions(counting, fs::perms::owner_all);
  // The GPS datum, --no-tracks and a --datum code reach the datum decision in different ways; each
  // must still start the reader only once.
  const std::vector<std::string> options[] = {{}, {"--no-tracks"}, {"--datum", "eur-a"}};
  for (const std::vector<std::string>& more : options) {
    SCOPED_TRACE(more.empty() ? "the GPS datum" : more[0]);
    // The log is removed for each case, so it counts only that case's reader processes.
    fs::remove(log);
    std::vector<std::string> args = {"--quiet", "-o", target().string(), Database().string()};
    args.insert(args.end(), more.begin(), more.end());
    const Outcome o = Run(args, false, counting);
    EXPECT_EQ(o.exit, conv::kExitSuccess) << o.err;
    EXPECT_EQ(ReadText(log), "read\n");
  }
}

TEST_F(Cli, ListsTheDatumCodes) {
  const Outcome o = Run({"--list-datums"});
  EXPECT_EQ(o.exit, conv::kExitSuccess);
  size_t lines = 0;
  // Counts newline characters; the list must have exactly 232 lines.
  for (char c : o.out) lines += c == '\n';
  EXPECT_EQ(lines, 232u);
  // The code is padded to ten characters ("EUR-A" and five spaces) before the datum's description.
  EXPECT_NE(o.out.find("\nEUR-A     European 1950\n"), std::string::npos);
}

// --gpx: the archive's waypoints and routes, and every kept source point of
// every track.
constexpr double kStart = 45000.5;  // 2023-03-15 12:00 UTC
// 300 points one second apart span 12:00:00 to 12:04:59, which keeps the minute a single digit in
// the time check below.
constexpr int kTrackPoints = 300;

// Names in several alphabets' letters; a track that walks north at an even
// pace, so that thinning keeps few of its points; a track of one point and
// one of none that the source can use.
SourceRows GpxSourceRows() {
  SourceRows sourceRows;
  // Names with accented and Nordic letters, an apostrophe, "&" and angle brackets test both the
  // code page and XML escaping of the GPX file.
  sourceRows.types = {{I(1), S("Phare"), kNull}, {I(2), S("Bouée"), kNull}};
  sourceRows.groups = {{I(1), S("Küste")}, {I(2), S("Skåne")}};
  sourceRows.waypoints = {{I(1), I(1), S("Créac'h"), 48.459444, -5.126111, I(1), I(1)},
                          {I(2), I(2), S("Øresund Brø"), 55.575, 12.82, I(1), I(2)},
                          {I(3), I(2), S("Straße & <Meer>"), 51.0, 1.45, I(1), I(1)}};
  sourceRows.routes = {{I(1), S("Fjord å tur")}};
  // The route visits waypoints 3, 2, 1, the reverse of their keys, so a check on route order
  // cannot pass by waypoint order alone.
  sourceRows.routePoints = {{I(1), I(3)}, {I(1), I(2)}, {I(1), I(1)}};
  sourceRows.tracks = {{I(7), S("Morgenübung")}, {I(8), S("Ein Punkt")}, {I(9), S("Leer")}};
  // i / 86400.0 adds i seconds to a date counted in days; the latitude grows by 1e-5 degree per
  // second, an even northward pace.
  for (int i = 0; i < kTrackPoints; ++i)
    sourceRows.trackData.push_back({I(7), kStart + i / 86400.0, 53.0 + i * 1e-5, 5.0});
  sourceRows.trackData.push_back({I(7), 0.0, 53.5, 5.0});          // no date: skipped
  sourceRows.trackData.push_back({I(7), kStart + 0.5, 0.0, 5.0});  // on the equator: skipped
  // Track 8 keeps its single point, while the only point of track 9 is skipped, leaving track 9
  // with none.
  sourceRows.trackData.push_back({I(8), kStart + 1.0, 54.0, 6.0});
  sourceRows.trackData.push_back({I(9), kStart + 1.0, 54.0, 0.0});  // on the prime meridian: skipped
  return sourceRows;
}

// The GPX report counts 2 tracks (track 9 has no kept point) and 301 points: the 300 of track 7
// and the one of track 8.
TEST_F(Cli, GpxHoldsEverySourcePointThatTheArchiveThins) {
  const fs::path db = WriteSource(dir_.path() / "gps.mdb", GpxSourceRows());
  const Outcome o = Run({"-o", target().string(), "--gpx", (dir_.path() / "all.gpx").string(), "--language",
                         "en", db.string()});
  ASSERT_EQ(o.exit, conv::kExitSuccess) << o.err;
  EXPECT_NE(o.out.find("Written to " + (dir_.path() / "all.gpx").string() +
                       ":\n         3  waypoints\n         1  routes\n         3  route points\n         2  "
                       "tracks\n       301  track points\n"),
            std::string::npos)
      << o.out;
  // The count stands before its label on the same line: the text after the previous newline is
  // read by stoi, which skips the leading spaces.
  const size_t kept = o.out.find("  track points kept after thinning");
  ASSERT_NE(kept, std::string::npos);
  // The archive keeps fewer than 30 of the 300 points, while the GPX file below keeps all of them.
  EXPECT_LT(std::stoi(o.out.substr(o.out.rfind('\n', kept) + 1)), kTrackPoints / 10)
      << "the archive is thinned";

  const GpxContent read = ParseGpx(ReadText(dir_.path() / "all.gpx"));
  // Track 9 has no kept point, so it is not in the GPX file.
  ASSERT_EQ(read.trks.size(), 2u);
  const GpxTrk& walk = read.trks[0];
  EXPECT_EQ(walk.name, "Morgenübung");
  ASSERT_EQ(walk.points.size(), static_cast<size_t>(kTrackPoints));
  for (int i = 0; i < kTrackPoints; ++i) {
    const GpxPoint& p = walk.points[static_cast<size_t>(i)];
    EXPECT_NEAR(p.lat, 53.0 + i * 1e-5, 1e-9) << i;
    EXPECT_NEAR(p.lon, 5.0, 1e-9) << i;
    // Point i is i seconds after 12:00:00: i = 75 gives minute 75 / 60 = 1 and second 75 % 60 =
    // 15, padded to "12:01:15".
    EXPECT_EQ(p.time, "2023-03-15T12:0" + std::to_string(i / 60) + ":" + (i % 60 < 10 ? "0" : "") +
                          std::to_string(i % 60) + "Z")
        << i;
  }
  EXPECT_EQ(read.trks[1].name, "Ein Punkt");
  EXPECT_EQ(read.trks[1].points.size(), 1u) << "a track of one point has no file, but its point is kept";
}

// Skipped unless gpsbabel is installed; the GPX file is run through GPSBabel and parsed again, so
// each name must survive another reader's decoding.
TEST_F(Cli, GpxReadsBackThroughGpsBabelInEveryLetter) {
  if (!HaveProgram("gpsbabel")) GTEST_SKIP() << "GPSBabel is not installed";
  const fs::path db = WriteSource(dir_.path() / "gps.mdb", GpxSourceRows());
  ASSERT_EQ(
      Run({"--quiet", "-o", target().string(), "--gpx", (dir_.path() / "all.gpx").string(), db.string()})
          .exit,
      conv::kExitSuccess);
  const std::optional<std::string> babel = GpsBabelRoundTrip(dir_.path() / "all.gpx");
  ASSERT_TRUE(babel.has_value());
  const GpxContent read = ParseGpx(*babel);
  std::multiset<std::string> names;
  for (const GpxWpt& w : read.wpts) names.insert(w.at.name);
  // A multiset compares the names without depending on the order of the waypoints.
  EXPECT_EQ(names, (std::multiset<std::string>{"Créac'h", "Øresund Brø", "Straße & <Meer>"}));
  ASSERT_EQ(read.rtes.size(), 1u);
  EXPECT_EQ(read.rtes[0].name, "Fjord å tur");
  std::vector<std::string> points;
  for (const GpxPoint& p : read.rtes[0].points) points.push_back(p.name);
  EXPECT_EQ(points, (std::vector<std::string>{"Straße & <Meer>", "Øresund Brø", "Créac'h"}));
  ASSERT_EQ(read.trks.size(), 2u);
  EXPECT_EQ(read.trks[0].name, "Morgenübung");
  EXPECT_EQ(read.trks[0].points.size(), static_cast<size_t>(kTrackPoints));
  // The type name comes back as the waypoint's symbol and the group name as its type.
  for (const GpxWpt& w : read.wpts)
    if (w.at.name == "Øresund Brø") {
      EXPECT_EQ(w.sym, "Bouée");
      EXPECT_EQ(w.type, "Skåne");
    }
}

TEST_F(Cli, GpxHoldsWhatWasBuiltWhenAStepStops) {
  SourceRows sourceRows = GpxSourceRows();
  // The added point is the last one of the route.
  sourceRows.routePoints.push_back({I(1), I(99)});  // a waypoint that does not exist stops the routes step
  const fs::path db = WriteSource(dir_.path() / "gps.mdb", sourceRows);
  const Outcome o =
      Run({"--quiet", "-o", target().string(), "--gpx", (dir_.path() / "all.gpx").string(), db.string()});
  EXPECT_EQ(o.exit, conv::kExitStepStopped) << o.err;
  const GpxContent read = ParseGpx(ReadText(dir_.path() / "all.gpx"));
  // All waypoints are written, and the route keeps its three points while the missing waypoint
  // adds none.
  EXPECT_EQ(read.wpts.size(), 3u);
  ASSERT_EQ(read.rtes.size(), 1u);
  EXPECT_EQ(read.rtes[0].points.size(), 3u);
  EXPECT_TRUE(read.trks.empty()) << "the tracks step did not run";
}

// With --no-tracks the GPX file still holds all waypoints and the route, but no track.
TEST_F(Cli, GpxWithoutTracksHoldsTheWaypointsAndRoutes) {
  const fs::path db = WriteSource(dir_.path() / "gps.mdb", GpxSourceRows());
  const fs::path gpx = dir_.path() / "all.gpx";
  ASSERT_EQ(Run({"--quiet", "--no-tracks", "-o", target().string(), "--gpx", gpx.string(), db.string()}).exit,
            conv::kExitSuccess);
  const GpxContent read = ParseGpx(ReadText(gpx));
  EXPECT_EQ(read.wpts.size(), 3u);
  EXPECT_EQ(read.rtes.size(), 1u);
  EXPECT_TRUE(read.trks.empty());
}

// A GPX file whose folder does not exist fails the run before any conversion, so no archive is
// written; the message ends with the system's reason.
TEST_F(Cli, GpxFileThatCannotBeMadeStopsBeforeAnythingIsConverted) {
  const fs::path db = WriteSource(dir_.path() / "gps.mdb", GpxSourceRows());
  const fs::path nowhere = dir_.path() / "missing" / "all.gpx";
  Outcome o = Run({"-o", target().string(), "--gpx", nowhere.string(), "--language", "en", db.string()});
  EXPECT_EQ(o.exit, conv::kExitFailed);
  EXPECT_NE(o.err.find("The GPX file could not be written: cannot create " + nowhere.string() +
                       ": No such file or directory"),
            std::string::npos)
      << o.err;
  EXPECT_FALSE(fs::exists(target() / "Ankrum3.a4db"));

  // The same failure in Dutch, checked by the start of its message only.
  o = Run({"-o", target().string(), "--gpx", nowhere.string(), "--language", "nl", db.string()});
  EXPECT_NE(o.err.find("Het GPX-bestand kon niet worden geschreven: "), std::string::npos) << o.err;
}

}  // namespace
