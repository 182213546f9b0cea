// a4db as a user runs it: list, extract and gpx on archives of the library's
// writer, hostile archives, and what GPSBabel and xmllint make of the GPX.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "support/gpx_readback.h"
#include "support/test_support.h"
#include "tools/a4db_fixture.h"
#include "vmlib/backup.h"
#include "vmlib/waypoints.h"

namespace a4dbtest {
namespace {

namespace fs = std::filesystem;
using namespace gpxtest;

constexpr double kPositionTolerance = 1e-7;  // degrees: about a centimetre
// One millisecond in day units, the precision a written track time must keep.
constexpr double kMillisecond = 1.0 / 86400000.0;

// One finished run of a program: its exit status, standard output and standard error.
struct ToolRun {
  int status;
  std::string out, err;
};

// Builds a single shell command with each part quoted through ShellQuoted, and runs it with
// RunCommand, which returns the status.
ToolRun Exec(const std::string& program, const std::vector<std::string>& args) {
  std::string command = ShellQuoted(program);
  for (const std::string& a : args) command += " " + ShellQuoted(a);
  ToolRun r;
  r.status = RunCommand(command, &r.out, &r.err);
  return r;
}

ToolRun A4db(const std::vector<std::string>& args) { return Exec(A4DB_PATH, args); }

// Names in folder, sorted so comparisons do not depend on directory order; a symbolic link is
// listed as an entry of its own and is not followed.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Replaces the file's contents with bytes, creating the file if needed.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// An xsd:dateTime as a day count, read on its own terms (not through the
// writer's formatting).
double DayCount(const std::string& text) {
  // Worked example: 2023-03-15 is day 19431 after 1970-01-01, and adding 25569 gives 45000. The
  // time 12:00:00.5 then adds 0.5 + 0.5/86400, the start WriteSampleArchive gave the timed track.
  int y, mo, d, h, mi;
  double s;
  // Fewer than six parsed fields count as a failure and give 0.
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%lfZ", &y, &mo, &d, &h, &mi, &s) != 6) {
    ADD_FAILURE() << "not a UTC time: " << text;
    return 0;
  }
  using namespace std::chrono;
  const auto day = sys_days{year{y} / month{static_cast<unsigned>(mo)} / static_cast<unsigned>(d)};
  return static_cast<double>(day.time_since_epoch().count()) + 25569.0 + (h * 3600 + mi * 60 + s) / 86400.0;
}

// Compares longitudes modulo 360. For 179.9999999999 against -180 the difference is
// 359.9999999999, whose distance to 360 is 1e-10, well under the tolerance.
bool SameLongitude(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d) < kPositionTolerance;
}

// Splits on separator and sorts: "Küste; Norge" gives {Küste, Norge}. Empty text gives no parts,
// which matches a waypoint in no group, where a plain split would give one empty part.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t from = 0;
  for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  std::sort(parts.begin(), parts.end());
  return parts;
}

// Everything of expected, found in what a GPX reader made of the file.
void ExpectContents(const ExpectedContents& expected, const GpxContent& read) {
  // Waypoints and routes are matched by name, which is unique in the fixture, and tracks by
  // position; counts are checked first so that a missing item fails once.
  ASSERT_EQ(read.wpts.size(), expected.waypoints.size());
  std::map<std::string, const GpxWpt*> byName;
  for (const GpxWpt& w : read.wpts) byName[w.at.name] = &w;
  for (const ExpectedWaypoint& e : expected.waypoints) {
    SCOPED_TRACE(e.name);
    ASSERT_EQ(byName.count(e.name), 1u) << "the waypoint's name did not come back";
    const GpxWpt& w = *byName[e.name];
    // GPSBabel's writer gives a waypoint without a comment its name as one.
    if (e.comment.empty())
      EXPECT_TRUE(w.cmt.empty() || w.cmt == e.name) << w.cmt;
    else
      EXPECT_EQ(w.cmt, e.comment);
    EXPECT_EQ(w.sym, e.symbol);
    // The GPX type field carries the groups joined by "; ".
    EXPECT_EQ(Split(w.type, "; "), e.groups);
    EXPECT_NEAR(w.at.lat, e.latitude, kPositionTolerance);
    // Longitude goes through SameLongitude because the waypoint near the date line may come back
    // as -180.
    EXPECT_TRUE(SameLongitude(w.at.lon, e.longitude)) << w.at.lon << " for " << e.longitude;
  }
  ASSERT_EQ(read.rtes.size(), expected.routes.size());
  std::map<std::string, const GpxRte*> routes;
  for (const GpxRte& r : read.rtes) routes[r.name] = &r;
  for (const ExpectedRoute& e : expected.routes) {
    ASSERT_EQ(routes.count(e.name), 1u) << e.name;
    std::vector<std::string> names;
    for (const GpxPoint& p : routes[e.name]->points) names.push_back(p.name);
    EXPECT_EQ(names, e.points) << e.name;
  }
  ASSERT_EQ(read.trks.size(), expected.tracks.size());
  for (size_t t = 0; t < expected.tracks.size(); ++t) {
    const ExpectedTrack& e = expected.tracks[t];
    const GpxTrk& r = read.trks[t];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(r.name, e.name);
    // Every point of the track file must appear, so a writer that drops points fails here.
    ASSERT_EQ(r.points.size(), e.latitudes.size());
    for (size_t i = 0; i < r.points.size(); ++i) {
      EXPECT_NEAR(r.points[i].lat, e.latitudes[i], kPositionTolerance) << "point " << i;
      EXPECT_TRUE(SameLongitude(r.points[i].lon, e.longitudes[i])) << "point " << i;
      // A track without times must give points with empty time text.
      if (e.times.empty())
        EXPECT_EQ(r.points[i].time, "") << "point " << i;
      else
        EXPECT_NEAR(DayCount(r.points[i].time), e.times[i], kMillisecond) << "point " << i;
    }
  }
}

// Each test gets its own temporary folder with a freshly written sample archive in it.
class A4dbTest : public ::testing::Test {
protected:
  void SetUp() override { archive = WriteSampleArchive(dir.path()); }

  vmtest::TempDir dir;
  SampleArchive archive;
};

TEST_F(A4dbTest, ListShowsTheHeaderTheDirectoryTheDatabaseAndEachTrack) {
  const ToolRun r = A4db({"list", archive.path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("format \"Ankrum4Backup\" 1.0.0.0, kind 0, " +
                       std::to_string(fs::file_size(archive.path)) + " bytes, directory at offset "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("contents 0x22: waypoint database, tracks"), std::string::npos) << r.out;
  // Offset 26 is right after the 13-byte magic and the 4-, 1- and 8-byte header fields, the same
  // layout HostileArchive writes.
  EXPECT_NE(r.out.find("waypoint database: embedded at offset 26, "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("tracks: 2\n    \"Morgen\xC3\xBC"
                       "bung\" at offset "),
            std::string::npos)
      << r.out;
  // Follows from the fixture: 4 types, 6 waypoints, 4 groups, and 2 routes with 4 + 2 points.
  EXPECT_NE(r.out.find("types 4, waypoints 6, groups 4, routes 2 (6 route points)"), std::string::npos)
      << r.out;
  const ExpectedTrack& timed = archive.expected.tracks[0];
  // Forty points seven seconds apart end at most 273 s after 12:00:00.500, so the end time starts
  // with 12:0 whatever logging dropped.
  EXPECT_NE(r.out.find("\"Morgenübung\": " + std::to_string(timed.latitudes.size()) +
                       " points, 2023-03-15T12:00:00.500Z to 2023-03-15T12:0"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"Spør uden tid\": " + std::to_string(archive.expected.tracks[1].latitudes.size()) +
                       " points, no times, "),
            std::string::npos)
      << r.out;
}

TEST_F(A4dbTest, ExtractWritesTheDatabaseAndTheTrackFilesAsTheyAre) {
  // Two folder levels that do not exist yet, so extract must create them.
  const fs::path out = dir.path() / "new" / "folder";
  const ToolRun r = A4db({"extract", archive.path.string(), out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Entries(out),
            (std::vector<std::string>{"Ankrum3Track (1).trk", "Ankrum3Track (2).trk", "Waypoints.wpt"}));
  // Track files must come out byte for byte as they went in.
  for (const fs::path& track : archive.trackFiles)
    EXPECT_EQ(ReadText(out / track.filename()), ReadText(track)) << track;

  // The database file opens on its own and holds what the archive held.
  int32_t status = -1;
  // Offset 0 because the extracted database is a file of its own.
  const DatabaseCounts counts = ReadDatabaseCounts(out / "Waypoints.wpt", 0, &status);
  EXPECT_EQ(status, 0);
  const ExpectedContents& e = archive.expected;
  EXPECT_EQ(counts, (DatabaseCounts{e.types, static_cast<int32_t>(e.waypoints.size()), e.groups,
                                    static_cast<int32_t>(e.routes.size())}));
}

TEST_F(A4dbTest, ExtractKeepsExistingFilesUnlessToldToReplaceThem) {
  const fs::path out = dir.path() / "out";
  ASSERT_EQ(A4db({"extract", archive.path.string(), out.string()}).status, 0);
  WriteBytes(out / "Waypoints.wpt", "mine");
  // A second run without --replace must keep the planted file and put each new file beside the old
  // one, with " (1)" added before the extension.
  ASSERT_EQ(A4db({"extract", archive.path.string(), out.string()}).status, 0);
  EXPECT_EQ(ReadText(out / "Waypoints.wpt"), "mine");
  EXPECT_EQ(Entries(out), (std::vector<std::string>{"Ankrum3Track (1) (1).trk", "Ankrum3Track (1).trk",
                                                    "Ankrum3Track (2) (1).trk", "Ankrum3Track (2).trk",
                                                    "Waypoints (1).wpt", "Waypoints.wpt"}));

  // With --replace the same names are overwritten, so the count stays at six.
  const ToolRun replace = A4db({"extract", "--replace", archive.path.string(), out.string()});
  ASSERT_EQ(replace.status, 0) << replace.err;
  EXPECT_NE(ReadText(out / "Waypoints.wpt"), "mine");
  EXPECT_EQ(Entries(out).size(), 6u) << "replacing makes no new names";
}

// An archive made by hand: a database file record and track records under
// the stored names given, each file holding its own name as its bytes.
fs::path HostileArchive(const fs::path& folder, const std::string& databaseName,
                        const std::vector<std::string>& trackNames) {
  // Gives v as n little-endian bytes.
  auto le = [](uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  // Magic (13 bytes), a four-byte field, a one-byte field, and an eight-byte directory offset at
  // bytes 18 to 25. The offset is written as 0 and patched below once the directory's place is
  // known.
  std::string bytes = "Ankrum4Backup" + le(0x01000000, 4) + le(0, 1) + le(0, 8);
  // Appends a four-byte name length, the name and the file's bytes ("bytes of " plus the name). It
  // returns the record's offset and the file's length, where 9 is the length of "bytes of ".
  auto record = [&](const std::string& name) {
    const uint64_t offset = bytes.size();
    bytes += le(name.size(), 4) + name + "bytes of " + name;
    return le(offset, 8) + le(9 + name.size(), 8);
  };
  const std::string database = record(databaseName);
  std::string list = le(trackNames.size(), 4);
  // Each track entry is a one-byte length, the text "track" and a reference to its record.
  for (const std::string& name : trackNames) list += le(5, 1) + "track" + record(name);
  const uint64_t directory = bytes.size();
  // The directory follows the records; the fields between the database reference and the track
  // list are written as zero.
  bytes += le(0, 4) + database + le(0, 8) + le(0, 8) + le(0, 4) + le(0, 4) + le(0, 4) + list;
  // Patches the directory's offset into bytes 18 to 25.
  bytes.replace(18, 8, le(directory, 8));
  const fs::path file = folder / "hostile.a4db";
  WriteBytes(file, bytes);
  return file;
}

TEST(A4dbHostile, ExtractWritesNothingOutsideTheFolder) {
  vmtest::TempDir sandbox;
  // Ten stored names: parent steps with either separator, an absolute path, a drive prefix,
  // subfolders, and the names "..", "." and empty, which cannot name a file.
  const fs::path archive = HostileArchive(sandbox.path(), "..\\..\\escape.wpt",
                                          {"../up.trk", "..\\..\\back.trk", "/tmp/absolute.trk",
                                           "C:drive.trk", "sub/dir/deep.trk", "..", ".", "", "plain.trk"});
  const fs::path out = sandbox.path() / "out";
  // A link planted where a file is to go must not be written through.
  fs::create_directory(out);
  // The link points at a file outside out that does not exist.
  fs::create_symlink(sandbox.path() / "outside.txt", out / "plain.trk");

  const ToolRun r = A4db({"extract", archive.string(), out.string()});
  EXPECT_EQ(r.status, 3) << "three names are refused, the rest is extracted";
  EXPECT_EQ(Entries(sandbox.path()), (std::vector<std::string>{"hostile.a4db", "out"}));
  EXPECT_EQ(Entries(out), (std::vector<std::string>{"absolute.trk", "back.trk", "deep.trk", "drive.trk",
                                                    "escape.wpt", "plain (1).trk", "plain.trk", "up.trk"}));
  EXPECT_EQ(ReadText(out / "up.trk"), "bytes of ../up.trk");
  EXPECT_EQ(ReadText(out / "escape.wpt"), "bytes of ..\\..\\escape.wpt");
  // plain.trk was already taken by the link, so the record went to a new name instead of through
  // the link.
  EXPECT_EQ(ReadText(out / "plain (1).trk"), "bytes of plain.trk");
  EXPECT_TRUE(fs::is_symlink(out / "plain.trk"));
  EXPECT_FALSE(fs::exists(sandbox.path() / "outside.txt"));
  // Standard error gets one line per refused name.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
  EXPECT_NE(r.err.find(archive.string() + ": "), std::string::npos) << "failures name the archive";

  // Replacing replaces the link itself, never the file it names.
  const ToolRun replace = A4db({"extract", "--replace", archive.string(), out.string()});
  // The same three names are still refused.
  EXPECT_EQ(replace.status, 3);
  EXPECT_FALSE(fs::is_symlink(out / "plain.trk"));
  EXPECT_EQ(ReadText(out / "plain.trk"), "bytes of plain.trk");
  EXPECT_FALSE(fs::exists(sandbox.path() / "outside.txt"));
  EXPECT_EQ(Entries(sandbox.path()), (std::vector<std::string>{"hostile.a4db", "out"}));
}

TEST_F(A4dbTest, GpxReadsBackThroughGpsBabelWithEveryNameAndPoint) {
  const fs::path gpx = dir.path() / "export.gpx";
  const ToolRun r = A4db({"gpx", archive.path.string(), gpx.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "") << "nothing to report, and no sanitizer's findings either";
  // The summary counts six waypoints, two routes with six points together, and two tracks.
  EXPECT_NE(r.out.find(": 6 waypoints, 2 routes (6 points), 2 tracks ("), std::string::npos) << r.out;

  // Our own reading first: the root's children in the schema's order.
  const GpxContent ours = ParseGpx(ReadText(gpx));
  // Exactly six waypoints, two routes and two tracks, in that order, with nothing else at the
  // root.
  EXPECT_EQ(ours.order,
            (std::vector<std::string>{"wpt", "wpt", "wpt", "wpt", "wpt", "wpt", "rte", "rte", "trk", "trk"}));
  ExpectContents(archive.expected, ours);

  // The skip comes after our own reading, so that part runs even without GPSBabel.
  if (!HaveProgram("gpsbabel")) GTEST_SKIP() << "GPSBabel is not installed";
  const std::optional<std::string> babel = GpsBabelRoundTrip(gpx);
  ASSERT_TRUE(babel.has_value());
  // The same expectations must hold after a GPSBabel round trip.
  ExpectContents(archive.expected, ParseGpx(*babel));
}

TEST_F(A4dbTest, GpxTextsAreUtf8AndEscaped) {
  const fs::path gpx = dir.path() / "export.gpx";
  ASSERT_EQ(A4db({"gpx", archive.path.string(), gpx.string()}).status, 0);
  const std::string text = ReadText(gpx);
  EXPECT_NE(text.find("<name>Créac'h</name>"), std::string::npos);
  // The carriage return is written as a character reference because XML readers turn a literal CR
  // LF into LF; the line feed stays literal, and &, < and > are escaped.
  EXPECT_NE(text.find("<cmt>Feu à éclats &amp; &lt;secteurs&gt;&#13;\nportée 32 M</cmt>"), std::string::npos);
  // Quotes in element text must also come out as &quot;.
  EXPECT_NE(text.find("<name>Münster &quot;Hafen&quot;</name>"), std::string::npos);
  EXPECT_NE(text.find("<name>Brésil &amp; &lt;Sud&gt;</name>"), std::string::npos);

  // Another code page reads the same bytes as other letters.
  const fs::path cyrillic = dir.path() / "1251.gpx";
  // --codepage comes before the command and changes how the archive's bytes are read, not what the
  // archive holds.
  ASSERT_EQ(A4db({"--codepage", "1251", "gpx", archive.path.string(), cyrillic.string()}).status, 0);
  EXPECT_NE(ReadText(cyrillic).find("<name>Crйac'h</name>"),
            std::string::npos);  // é is й in 1251
}

// Checked against the structure file the build names; the test is skipped when xmllint is missing.
TEST_F(A4dbTest, GpxFollowsTheGpx11Structure) {
  if (!HaveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  const fs::path gpx = dir.path() / "export.gpx";
  ASSERT_EQ(A4db({"gpx", archive.path.string(), gpx.string()}).status, 0);
  const fs::path structure = GPX_STRUCTURE_XSD;
  std::string err;
  EXPECT_EQ(RunCommand("xmllint --noout --schema " + ShellQuoted(structure.string()) + " " +
                           ShellQuoted(gpx.string()),
                       nullptr, &err),
            0)
      << err;
}

TEST_F(A4dbTest, GpxValidatesAgainstTheInstalledGpx11Schema) {
  // An empty path means no installed schema was found, and the test is skipped.
  const fs::path schema = InstalledGpxSchema();
  if (schema.empty()) GTEST_SKIP() << "no copy of the GPX 1.1 schema on this machine (set VM_GPX_XSD)";
  if (!HaveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  const fs::path gpx = dir.path() / "export.gpx";
  ASSERT_EQ(A4db({"gpx", archive.path.string(), gpx.string()}).status, 0);
  std::string err;
  EXPECT_EQ(
      RunCommand("xmllint --noout --schema " + ShellQuoted(schema.string()) + " " + ShellQuoted(gpx.string()),
                 nullptr, &err),
      0)
      << err;
}

// The second track's file damaged inside the archive: its first byte no
// longer starts the track file's magic.
void DamageSecondTrack(const fs::path& archivePath) {
  int32_t status = 0;
  const std::string path = archivePath.string();
  Str* p = StrCreate(path.data(), static_cast<int32_t>(path.size()));
  // The Str is deleted right after the open, and the backup is deleted before the archive is
  // opened for writing.
  CNavBackup* backup = NavBackupCreate(p, 0, nullptr, &status);
  StrDelete(p);
  ASSERT_NE(backup, nullptr);
  // GetTrack(1) is the second track; its offset is where its record starts.
  const int64_t offset = backup->GetTrack(1)->GetOffset();
  ObjectDelete(backup);
  std::fstream f(archivePath, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(offset);
  char length[4];
  f.read(length, 4);
  // The record begins with its name length, of which the two low bytes are read. Skipping the four
  // length bytes and the name, the write lands on the first byte of the track file.
  const uint32_t nameLength = static_cast<uint8_t>(length[0]) | static_cast<uint8_t>(length[1]) << 8;
  f.seekp(offset + 4 + nameLength);
  f.put('X');
}

TEST_F(A4dbTest, AnUnreadableTrackIsNamedAndTheRestIsWritten) {
  DamageSecondTrack(archive.path);
  const fs::path gpx = dir.path() / "export.gpx";
  const ToolRun r = A4db({"gpx", archive.path.string(), gpx.string()});
  // Status 3 marks a partial result: the damaged track is named on standard error and the rest of
  // the GPX is still written.
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("The file has an invalid header (code 0x10020) (track \"Spør uden tid\")"),
            std::string::npos)
      << r.err;
  const GpxContent read = ParseGpx(ReadText(gpx));
  EXPECT_EQ(read.wpts.size(), 6u);
  ASSERT_EQ(read.trks.size(), 1u);
  EXPECT_EQ(read.trks[0].name, "Morgenübung");

  // list also reports the unreadable track and ends with status 3.
  const ToolRun list = A4db({"list", archive.path.string()});
  EXPECT_EQ(list.status, 3);
  EXPECT_NE(list.out.find("\"Spør uden tid\": cannot be read"), std::string::npos) << list.out;
}

TEST_F(A4dbTest, AFailedExportLeavesAnExistingFileAsItWas) {
  const fs::path gpx = dir.path() / "kept.gpx";
  WriteBytes(gpx, "old");
  // The magic followed by plain text, so the archive cannot be read.
  WriteBytes(dir.path() / "broken.a4db", "Ankrum4Backup but nothing more");
  const ToolRun r = A4db({"gpx", (dir.path() / "broken.a4db").string(), gpx.string()});
  // Status 1, and the existing output must keep its old bytes.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadText(gpx), "old");

  const ToolRun missing =
      A4db({"gpx", archive.path.string(), (dir.path() / "no" / "such" / "x.gpx").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot create " + (dir.path() / "no" / "such" / "x.gpx").string() +
                             ": No such file or directory"),
            std::string::npos)
      << missing.err;

  ASSERT_EQ(A4db({"gpx", archive.path.string(), gpx.string()}).status, 0);
  EXPECT_NE(ReadText(gpx), "old");
  // After a successful run, no file with .tmp in its name may remain in the folder.
  for (const std::string& name : Entries(dir.path()))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << "a temporary file was left: " << name;
}

TEST(A4dbCommandLine, ExitStatusesAndMessages) {
  vmtest::TempDir dir;
  WriteBytes(dir.path() / "text.a4db", "not an archive at all");
  const std::string missing = (dir.path() / "missing.a4db").string();
  const std::string text = (dir.path() / "text.a4db").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;  // in stdout for status 0, else in stderr
  };
  // Status 0 for help and version, 2 for a misused command line, and 1 for an archive that cannot
  // be opened or read.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: a4db"},
      {{"list", "--help"}, 0, "Exit status: 0 done"},
      {{"--version"}, 0, "a4db 1."},
      {{}, 2, "a4db: no command given\nTry \"a4db --help\"."},
      {{"show", "x"}, 2, "unknown command \"show\""},
      {{"list"}, 2, "a4db list takes ARCHIVE"},
      {{"gpx", "a"}, 2, "a4db gpx takes ARCHIVE FILE.gpx"},
      {{"--codepage", "65001", "list", "a"}, 2, "unknown code page \"65001\""},
      {{"--replace", "list", "a"}, 2, "--replace belongs to the command extract"},
      {{"-x", "list", "a"}, 2, "unknown option \"-x\""},
      {{"list", missing}, 1, missing + ": The file could not be found (code 0x10000)"},
      {{"list", text}, 1, text + ": The file has an invalid header (code 0x10020)"},
      {{"extract", text, (dir.path() / "out").string()}, 1, text + ": "},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    const ToolRun r = A4db(c.args);
    EXPECT_EQ(r.status, c.status) << shown << r.err;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.message), std::string::npos) << shown << r.out << r.err;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "out")) << "nothing is made for an archive that cannot be read";
}

// The numbers of one part of ankrum3-convert's report ("Written to X:"), by
// their labels.
std::map<std::string, int64_t> ReportPart(const std::string& report, const std::string& heading) {
  std::map<std::string, int64_t> numbers;
  size_t at = report.find(heading);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no \"" << heading << "\" in " << report;
    return numbers;
  }
  // Reading starts on the line after the heading.
  std::istringstream lines(report.substr(report.find('\n', at) + 1));
  for (std::string line; std::getline(lines, line) && line.starts_with("  ");) {
    std::istringstream fields(line);
    int64_t n;
    fields >> n;
    std::string label;
    std::getline(fields >> std::ws, label);
    numbers[label] = n;
  }
  return numbers;
}

// One text per route in the form "name: a b c", kept in a multiset so that route order is ignored
// while duplicate routes still count.
std::multiset<std::string> RouteSignatures(const GpxContent& gpx) {
  std::multiset<std::string> routes;
  for (const GpxRte& r : gpx.rtes) {
    std::string text = r.name + ":";
    for (const GpxPoint& p : r.points) text += " " + p.name;
    routes.insert(text);
  }
  return routes;
}

std::multiset<std::string> WaypointNames(const GpxContent& gpx) {
  std::multiset<std::string> names;
  for (const GpxWpt& w : gpx.wpts) names.insert(w.at.name);
  return names;
}

// The points of all tracks together.
size_t TrackPoints(const GpxContent& gpx) {
  size_t n = 0;
  for (const GpxTrk& t : gpx.trks) n += t.points.size();
  return n;
}

// The converter writes the archive and a full GPX from the bundled sample; a4db must list, extract
// and export the same contents.
TEST(A4dbSample, TheConvertersArchiveAndGpxOfTheBundledSample) {
  vmtest::TempDir dir;
  const fs::path full = dir.path() / "full.gpx";
  const ToolRun converted =
      Exec(CONVERT_PATH, {"--language", "en", "-o", dir.str(), "--gpx", full.string(), SAMPLE_DATABASE});
  ASSERT_EQ(converted.status, 0) << converted.err;
  const fs::path archive = dir.path() / "Ankrum3.a4db";
  // The labels as the converter prints them with --language en.
  std::map<std::string, int64_t> read = ReportPart(converted.out, "Read from ");
  std::map<std::string, int64_t> written = ReportPart(converted.out, "Written to " + archive.string() + ":");

  // a4db lists what the converter says it wrote.
  const ToolRun list = A4db({"list", archive.string()});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(
      list.out.find("types " + std::to_string(written["waypoint types"]) + ", waypoints " +
                    std::to_string(written["waypoints"]) + ", groups " + std::to_string(written["groups"]) +
                    ", routes " + std::to_string(written["routes"]) + " (" +
                    std::to_string(written["route points"]) + " route points)"),
      std::string::npos)
      << list.out << converted.out;
  EXPECT_NE(list.out.find("tracks: " + std::to_string(written["track files"]) + "\n"), std::string::npos);

  const fs::path out = dir.path() / "extracted";
  const ToolRun extract = A4db({"extract", archive.string(), out.string()});
  ASSERT_EQ(extract.status, 0) << extract.err;
  // Waypoints.wpt plus one file per track.
  EXPECT_EQ(Entries(out).size(), static_cast<size_t>(1 + written["track files"]));
  int32_t status = -1;
  EXPECT_EQ(ReadDatabaseCounts(out / "Waypoints.wpt", 0, &status).waypoints, written["waypoints"]);

  // The converter's GPX and a4db's GPX of the archive, both read by GPSBabel:
  // the same waypoints and routes; the converter's tracks with every point.
  const fs::path thinned = dir.path() / "thinned.gpx";
  ASSERT_EQ(A4db({"gpx", archive.string(), thinned.string()}).status, 0);
  // Both GPX files are checked against the structure only when xmllint is present; the GPSBabel
  // part below is skipped when GPSBabel is missing.
  if (HaveProgram("xmllint"))
    for (const fs::path& f : {full, thinned}) {
      std::string err;
      EXPECT_EQ(RunCommand("xmllint --noout --schema " + ShellQuoted(GPX_STRUCTURE_XSD) + " " +
                               ShellQuoted(f.string()),
                           nullptr, &err),
                0)
          << err;
    }
  if (!HaveProgram("gpsbabel")) GTEST_SKIP() << "GPSBabel is not installed";
  const std::optional<std::string> fullText = GpsBabelRoundTrip(full),
                                   thinnedText = GpsBabelRoundTrip(thinned);
  ASSERT_TRUE(fullText && thinnedText);
  const GpxContent fromConverter = ParseGpx(*fullText), fromArchive = ParseGpx(*thinnedText);
  EXPECT_EQ(static_cast<int64_t>(fromConverter.wpts.size()), written["waypoints"]);
  EXPECT_EQ(WaypointNames(fromConverter), WaypointNames(fromArchive));
  EXPECT_EQ(static_cast<int64_t>(fromConverter.rtes.size()), written["routes"]);
  EXPECT_EQ(RouteSignatures(fromConverter), RouteSignatures(fromArchive));
  // The converter's GPX keeps every point it read except those it reports as skipped.
  EXPECT_EQ(static_cast<int64_t>(TrackPoints(fromConverter)),
            read["track points"] - read["track points skipped (no date, or a latitude or longitude of 0)"]);
  // a4db's GPX carries the archive's thinned tracks, so it has fewer points than the converter's.
  EXPECT_EQ(static_cast<int64_t>(TrackPoints(fromArchive)), written["track points kept after thinning"]);
  EXPECT_GT(TrackPoints(fromConverter), TrackPoints(fromArchive));
  std::set<std::string> convertedTracks, archivedTracks;
  for (const GpxTrk& t : fromConverter.trks) convertedTracks.insert(t.name);
  for (const GpxTrk& t : fromArchive.trks) archivedTracks.insert(t.name);
  // Both sides must have the same set of track names.
  EXPECT_EQ(convertedTracks, archivedTracks);
}

}  // namespace
}  // namespace a4dbtest
