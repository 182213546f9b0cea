/*
 * Tests the GPX output path. GpxEscape and GpxDateTime turn text and day counts into XML-ready
 * values. GpxWriter emits waypoints, then routes, then tracks into a GpxSink and counts what it
 * wrote or refused. GpxFile writes a temporary file that takes the target's place only on Commit.
 * The writer throws std::logic_error for calls out of the schema's order, but it refuses bad
 * coordinates by returning false.
 */
#include "gpx_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "gpx_file.h"
#include "support/test_support.h"

namespace conv {
namespace {

// Keeps each Write as its own piece as well as in the running total. The chunking test checks
// piece sizes, and the other tests compare the whole text.
struct StringSink final : GpxSink {
  void Write(std::string_view text) override {
    pieces.emplace_back(text);
    all += text;
  }
  std::vector<std::string> pieces;
  std::string all;
};

// The expected start of every document; the creator passed to the writer appears escaped, with &
// becoming &amp;.
constexpr const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"test &amp; co\" xmlns=\"http://www.topografix.com/GPX/1/1\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\n";

// Markup characters become entities, except the apostrophe. A carriage return becomes &#13; so XML
// line-end normalisation cannot drop it. Control characters, U+FFFE/U+FFFF, stray non-UTF-8 bytes
// and encoded surrogates each become U+FFFD (EF BF BD). The surrogate case shows one replacement
// per byte: three bytes in, three replacements out.
TEST(GpxEscape, MarkupEntitiesAndWhatXmlCannotCarry) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"a & b < c > d \"e\" 'f'", "a &amp; b &lt; c &gt; d &quot;e&quot; 'f'"},
      {"line\r\nnext\ttab", "line&#13;\nnext\ttab"},
      {"bell\x07 nul\x1F", "bell\xEF\xBF\xBD nul\xEF\xBF\xBD"},                          // control characters
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},  // é € 😀 pass
      {"\xC2\x81", "\xC2\x81"},                                  // C1 controls are XML 1.0 characters
      {"\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // U+FFFE, U+FFFF
      {"a\xE9z", "a\xEF\xBF\xBDz"},                              // a lone Windows-1252 byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(GpxEscape(c.in), c.out) << c.in;
  // The explicit length keeps the embedded NUL, which a plain const char* would end at. NUL is not
  // an XML character, so it is replaced like the other controls.
  EXPECT_EQ(GpxEscape(std::string_view("a\0b", 3)),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(GpxDateTime, DayCountsAsUtcTimes) {
  struct Case {
    double days;
    const char* text;
  };
  const double ms = 1.0 / 86400000.0;
  const Case cases[] = {
      {0.0, "1899-12-30T00:00:00Z"},
      {25569.0, "1970-01-01T00:00:00Z"},
      {45000.5 + 500 * ms, "2023-03-15T12:00:00.500Z"},
      {45000.5 + 5 * ms, "2023-03-15T12:00:00.005Z"},  // one tick of a track's clock
      {39904.416666666664, "2009-04-01T10:00:00Z"},    // a day count as the old database stores it
      {-1.25, "1899-12-28T18:00:00Z"},                 // before the epoch the fraction still counts forward
      {-693593.0, "0001-01-01T00:00:00Z"},
      {2958465.0 + 86399999 * ms, "9999-12-31T23:59:59.999Z"},
      {-693593.0 - ms, ""},
      {2958466.0, ""},
      {std::numeric_limits<double>::quiet_NaN(), ""},
      {std::numeric_limits<double>::infinity(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GpxDateTime(c.days), c.text) << c.days;
}

// With nothing written, Finish leaves just the header and the closing root.
TEST(GpxWriter, AnEmptyDocumentIsTheRootAlone) {
  StringSink sink;
  GpxWriter writer(sink, "test & co");
  writer.Finish();
  EXPECT_EQ(sink.all, std::string(kHeader) + "</gpx>\n");
}

// Coordinates print with nine decimals, and a waypoint's children follow the order name, cmt, sym,
// type. Empty texts produce no element: the second waypoint, the unnamed route point and the
// unnamed track have none. A point without a time has no time element. A track holds exactly one
// trkseg.
TEST(GpxWriter, ElementsInTheSchemasOrderAndEmptyTextsLeftOut) {
  StringSink sink;
  GpxWriter writer(sink, "test & co");
  // The braced fields map in order to lat, lon, name, cmt, sym and type, as the expected text
  // shows.
  EXPECT_TRUE(writer.Waypoint({52.5, 4.25, "N", "C", "S", "T"}));
  EXPECT_TRUE(writer.Waypoint({-1.0, -2.0, "only a name", "", "", ""}));
  writer.BeginRoute("R");
  EXPECT_TRUE(writer.RoutePoint(1, 2, "P"));
  EXPECT_TRUE(writer.RoutePoint(3, 4, ""));
  writer.EndRoute();
  writer.BeginTrack("");
  EXPECT_TRUE(writer.TrackPoint(5, 6, 25569.0));
  EXPECT_TRUE(writer.TrackPoint(7, 8, std::nullopt));
  writer.EndTrack();
  writer.Finish();
  EXPECT_EQ(
      sink.all,
      std::string(kHeader) +
          "  <wpt lat=\"52.500000000\" lon=\"4.250000000\">\n"
          "    <name>N</name>\n    <cmt>C</cmt>\n    <sym>S</sym>\n    <type>T</type>\n"
          "  </wpt>\n"
          "  <wpt lat=\"-1.000000000\" lon=\"-2.000000000\">\n    <name>only a name</name>\n  </wpt>\n"
          "  <rte>\n    <name>R</name>\n"
          "    <rtept lat=\"1.000000000\" lon=\"2.000000000\"><name>P</name></rtept>\n"
          "    <rtept lat=\"3.000000000\" lon=\"4.000000000\"></rtept>\n"
          "  </rte>\n"
          "  <trk>\n    <trkseg>\n"
          "      <trkpt lat=\"5.000000000\" lon=\"6.000000000\"><time>1970-01-01T00:00:00Z</time></trkpt>\n"
          "      <trkpt lat=\"7.000000000\" lon=\"8.000000000\"></trkpt>\n"
          "    </trkseg>\n  </trk>\n"
          "</gpx>\n");
  // counts tallies each waypoint, route, track and point written, once each.
  const GpxCounts& n = writer.counts();
  EXPECT_EQ(n.waypoints, 2);
  EXPECT_EQ(n.routes, 1);
  EXPECT_EQ(n.routePoints, 2);
  EXPECT_EQ(n.tracks, 1);
  EXPECT_EQ(n.trackPoints, 2);
  EXPECT_EQ(n.pointsRefused, 0);
}

// The cases are plain function pointers, so the lambdas cannot capture. The comma operator runs
// each case's steps in order.
TEST(GpxWriter, CallsOutOfTheSchemasOrderThrow) {
  struct Case {
    const char* what;
    void (*steps)(GpxWriter&);
  };
  const Case cases[] = {
      {"a waypoint after a route", [](GpxWriter& w) { w.BeginRoute("r"), w.EndRoute(), w.Waypoint({}); }},
      {"a route after a track", [](GpxWriter& w) { w.BeginTrack("t"), w.EndTrack(), w.BeginRoute("r"); }},
      {"a route point outside a route", [](GpxWriter& w) { w.RoutePoint(0, 0, ""); }},
      {"a track point outside a track", [](GpxWriter& w) { w.TrackPoint(0, 0, std::nullopt); }},
      {"a track inside a route", [](GpxWriter& w) { w.BeginRoute("r"), w.BeginTrack("t"); }},
      {"finishing inside a track", [](GpxWriter& w) { w.BeginTrack("t"), w.Finish(); }},
      {"anything after the end", [](GpxWriter& w) { w.Finish(), w.BeginTrack("t"); }},
  };
  for (const Case& c : cases) {
    StringSink sink;
    GpxWriter writer(sink, "t");
    // A fresh writer per case, so only the named misstep can cause the throw.
    EXPECT_THROW(c.steps(writer), std::logic_error) << c.what;
  }
}

// A latitude outside ±90, or any non-finite value, is refused with false and added to
// pointsRefused rather than thrown. Longitudes wrap into [-180, 180): 180 and 540 become -180, and
// -190.5 becomes 169.5.
TEST(GpxWriter, PositionsAGpxFileCannotHoldAreRefusedAndLongitudesWrapped) {
  StringSink sink;
  GpxWriter writer(sink, "t");
  writer.BeginTrack("t");
  EXPECT_FALSE(writer.TrackPoint(90.000001, 0, std::nullopt));
  EXPECT_FALSE(writer.TrackPoint(std::nan(""), 0, std::nullopt));
  EXPECT_FALSE(writer.TrackPoint(0, std::numeric_limits<double>::infinity(), std::nullopt));
  EXPECT_TRUE(writer.TrackPoint(-90, 180.0, std::nullopt));
  EXPECT_TRUE(writer.TrackPoint(0, 179.9999999999, std::nullopt));  // rounds to 180: the same meridian
  EXPECT_TRUE(writer.TrackPoint(0, -190.5, std::nullopt));
  EXPECT_TRUE(writer.TrackPoint(-0.0, 540.0, std::nullopt));
  // A latitude of 1e-10 prints as 0.000000000. A time of 1e12 days is past year 9999, so
  // GpxDateTime returns an empty string and the point is written with no time, as the search for
  // <time> confirms.
  EXPECT_TRUE(writer.TrackPoint(1e-10, -180.0, 1e12));  // a time no reader takes is left out
  writer.EndTrack();
  writer.Finish();
  // Refused points are not counted as track points: 3 refused, 5 written out of 8 calls.
  EXPECT_EQ(writer.counts().pointsRefused, 3);
  EXPECT_EQ(writer.counts().trackPoints, 5);
  const std::string& text = sink.all;
  EXPECT_NE(text.find("lat=\"-90.000000000\" lon=\"-180.000000000\""), std::string::npos);
  EXPECT_NE(text.find("lat=\"0.000000000\" lon=\"-180.000000000\""), std::string::npos);
  EXPECT_NE(text.find("lon=\"169.500000000\""), std::string::npos);
  EXPECT_EQ(text.find("<time>"), std::string::npos);
  EXPECT_EQ(text.find("lon=\"180."), std::string::npos) << "GPX longitudes stop short of +180";
}

// 20000 points must reach the sink in more than ten Writes, none over 70 KiB. The writer therefore
// flushes as it goes and never hands over the whole track in one piece.
TEST(GpxWriter, ALongTrackReachesTheSinkInPieces) {
  StringSink sink;
  GpxWriter writer(sink, "t");
  writer.BeginTrack("long");
  for (int i = 0; i < 20000; ++i) writer.TrackPoint(i * 1e-4, 0, 45000.0 + i / 86400.0);
  writer.EndTrack();
  writer.Finish();
  EXPECT_GT(sink.pieces.size(), 10u);
  for (const std::string& piece : sink.pieces) EXPECT_LE(piece.size(), 70u * 1024u);
  EXPECT_EQ(writer.counts().trackPoints, 20000);
  EXPECT_TRUE(sink.all.ends_with("</trkseg>\n  </trk>\n</gpx>\n"));
}

// Returns "<missing>" when the file cannot be opened, so an absent target shows up as a readable
// mismatch in EXPECT_EQ.
std::string ReadAll(const std::filesystem::path& file) {
  FILE* f = std::fopen(file.c_str(), "rb");
  std::string text;
  if (f == nullptr) return "<missing>";
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

// Counts folder entries, showing whether a temporary file was left beside the target.
size_t FilesIn(const std::filesystem::path& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

// While a GpxFile is open, a second file sits in the same folder (two entries), and the target
// keeps its old content. Destroying the GpxFile without Commit removes that file and leaves the
// target as it was.
TEST(GpxFile, TheTargetChangesOnlyWhenTheNewFileIsComplete) {
  vmtest::TempDir dir;
  const std::filesystem::path target = dir.path() / "out.gpx";
  {
    std::FILE* f = std::fopen(target.c_str(), "wb");
    std::fputs("old", f);
    std::fclose(f);
  }
  {
    GpxFile file(target);
    file.Write("new text");
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(FilesIn(dir.path()), 2u);
  }  // abandoned: the old file stays, the temporary one goes
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_EQ(FilesIn(dir.path()), 1u);

  // The two Writes concatenate, and Commit moves the temporary file onto the target, so the folder
  // is back to one file.
  GpxFile file(target);
  file.Write("new ");
  file.Write("text");
  file.Commit();
  EXPECT_EQ(ReadAll(target), "new text");
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// The temporary file is created in the constructor, so a missing folder fails there. The
// GpxFileError names the path and the system's reason.
TEST(GpxFile, FailuresNameTheFileAndTheReason) {
  vmtest::TempDir dir;
  const std::filesystem::path missing = dir.path() / "no" / "x.gpx";
  try {
    GpxFile file(missing);
    ADD_FAILURE() << "a file in a missing folder was created";
  } catch (const GpxFileError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot create " + missing.string() + ": No such file or directory");
  }

  // A folder in the target's place: the rename fails, the folder stays.
  const std::filesystem::path folder = dir.path() / "taken.gpx";
  std::filesystem::create_directories(folder / "inside");
  // Construction succeeds because the temporary file goes beside the target, not into it. Only the
  // rename in Commit runs into the folder.
  GpxFile file(folder);
  file.Write("x");
  EXPECT_THROW(file.Commit(), GpxFileError);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
}

}  // namespace
}  // namespace conv
