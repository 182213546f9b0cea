/*
 * Produces GPX 1.1 text in a buffer and hands it to a GpxSink in chunks of at least 64 KiB, with
 * the remainder at Finish. A stage checks the schema's order: waypoints, then routes, then tracks,
 * then Finish; a call out of order throws logic_error. Points with a latitude outside [-90, 90] or
 * a non-finite longitude are counted as refused and left out. Texts are escaped for XML, and
 * day-count times become xsd:dateTime values in UTC.
 */
#include "gpx_writer.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "code_page.h"

namespace conv {
namespace {

// The sink gets the buffer only after a point once it holds this much; route and track headers
// never flush on their own.
constexpr size_t kFlushSize = 64 * 1024;
constexpr uint32_t kReplacement = 0xFFFD;
// Day counts of 0001-01-01 and 10000-01-01, the years xsd:dateTime readers
// agree on.
constexpr double kFirstDay = -693593.0;
// With 1970-01-01 at day 25569, day 0 of these counts is 1899-12-30, and fractions of a day are
// the time of day.
constexpr double kEndDay = 2958466.0;
// The day count of 1970-01-01, where std::chrono's system clock starts.
constexpr int64_t kUnixEpochDay = 25569;
constexpr int64_t kMillisecondsPerDay = 86400000;

// Nine decimals keep a position to a tenth of a millimetre, finer than the
// library's own units, in a form every xsd:decimal reader takes (no
// exponent, no locale).
std::string Degrees(double value) {
  char text[48];
  // Adding 0.0 turns -0.0 into 0.0, so "-0.000000000" never appears; 52.1 gives "52.100000000".
  const auto result = std::to_chars(text, text + sizeof text, value + 0.0, std::chars_format::fixed, 9);
  return std::string(text, result.ptr);
}

// GPX longitudes lie in [-180, 180); 180 itself is written as -180.
std::string Longitude(double value) {
  // Example: 190 gives fmod(370, 360) = 10, minus 180 = -170; -190 gives fmod(-10, 360) = -10,
  // plus 360 = 350, minus 180 = 170.
  if (value < -180.0 || value >= 180.0) {
    value = std::fmod(value + 180.0, 360.0);
    if (value < 0) value += 360.0;
    value -= 180.0;
  }
  std::string text = Degrees(value);
  // A value just below 180 can round up to "180.000000000" at nine decimals, and it is rewritten
  // to -180 as well.
  if (text == "180.000000000") text = "-180.000000000";
  return text;
}

}  // namespace

std::string GpxEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const int32_t cp = NextUtf8CodePoint(s, i);
    switch (cp) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      // A CR is written as a character reference, because XML line-end handling would otherwise
      // turn it into LF when the file is read.
      case '\r':
        out += "&#13;";
        break;
      case '\t':
      case '\n':
        out.push_back(static_cast<char>(cp));
        break;
      default:
        // Other control characters, U+FFFE and U+FFFF are not allowed in XML 1.0 and become
        // U+FFFD; so does any negative value.
        if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF)
          AppendUtf8(out, kReplacement);
        else
          AppendUtf8(out, static_cast<uint32_t>(cp));
    }
  }
  return out;
}

std::string GpxDateTime(double dayCount) {
  // The negated test also rejects NaN. Example: 25569.5 gives 1970-01-01T12:00:00Z.
  if (!(dayCount >= kFirstDay && dayCount < kEndDay)) return {};
  using namespace std::chrono;
  // Rounding to whole milliseconds first carries, for example, 59.9996 s into the next minute
  // instead of printing ".1000".
  const auto total = static_cast<int64_t>(std::llround((dayCount - kUnixEpochDay) * kMillisecondsPerDay));
  const int64_t dayIndex =
      total >= 0 ? total / kMillisecondsPerDay : -((-total - 1) / kMillisecondsPerDay) - 1;
  const int64_t msOfDay = total - dayIndex * kMillisecondsPerDay;
  const year_month_day date{sys_days{days{dayIndex}}};
  const int year = static_cast<int>(date.year());
  // Rounding can still carry a day count just below kEndDay into year 10000; this check drops such
  // a time.
  if (year < 1 || year > 9999) return {};
  const int64_t seconds = msOfDay / 1000;
  const int64_t ms = msOfDay % 1000;
  char text[40];
  int n = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", year,
                        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                        static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                        static_cast<int>(seconds % 60));
  // Milliseconds appear only when they are not zero, for example ".250".
  if (ms != 0)
    n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ".%03d", static_cast<int>(ms));
  return std::string(text, static_cast<size_t>(n)) + "Z";
}

// The prolog and the opening gpx element stay in the buffer, so nothing reaches the sink before
// the first flush.
GpxWriter::GpxWriter(GpxSink& sink, std::string_view creator) : sink_(sink) {
  buffer_ +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"";
  buffer_ += GpxEscape(creator);
  buffer_ +=
      "\" xmlns=\"http://www.topografix.com/GPX/1/1\""
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
      " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
      "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n";
}

void GpxWriter::Enter(Stage stage, Stage from1, Stage from2) {
  if (stage_ != from1 && stage_ != from2) throw std::logic_error("GPX elements out of the schema's order");
  stage_ = stage;
}

bool GpxWriter::OpenPoint(const char* element, double latitude, double longitude, const char* indent) {
  // The negated test also refuses a NaN latitude; any finite longitude is accepted and wrapped by
  // Longitude.
  if (!(std::fabs(latitude) <= 90.0) || !std::isfinite(longitude)) {
    ++counts_.pointsRefused;
    return false;
  }
  buffer_ += indent;
  buffer_ += '<';
  buffer_ += element;
  buffer_ += " lat=\"";
  buffer_ += Degrees(latitude);
  buffer_ += "\" lon=\"";
  buffer_ += Longitude(longitude);
  buffer_ += "\">";
  return true;
}

void GpxWriter::Element(const char* indent, const char* name, std::string_view text, const char* end) {
  // An empty text writes no element at all, so a missing name, comment or time leaves no empty
  // tag.
  if (text.empty()) return;
  buffer_ += indent;
  buffer_ += '<';
  buffer_ += name;
  buffer_ += '>';
  buffer_ += GpxEscape(text);
  buffer_ += "</";
  buffer_ += name;
  buffer_ += '>';
  buffer_ += end;
}

bool GpxWriter::LinePoint(const char* element, const char* indent, double latitude, double longitude,
                          const char* child, std::string_view text, int64_t& count) {
  if (!OpenPoint(element, latitude, longitude, indent)) return false;
  // The child goes on the point's own line, as in <trkpt lat=".."
  // lon=".."><time>..</time></trkpt>.
  Element("", child, text, "");
  buffer_ += "</";
  buffer_ += element;
  buffer_ += ">\n";
  ++count;
  Flush(false);
  return true;
}

bool GpxWriter::Waypoint(const GpxWaypoint& w) {
  Enter(Stage::Waypoints, Stage::Waypoints, Stage::Waypoints);
  if (!OpenPoint("wpt", w.latitude, w.longitude, "  ")) return false;
  buffer_ += '\n';
  Element("    ", "name", w.name);
  Element("    ", "cmt", w.comment);
  Element("    ", "sym", w.symbol);
  Element("    ", "type", w.type);
  buffer_ += "  </wpt>\n";
  ++counts_.waypoints;
  Flush(false);
  return true;
}

void GpxWriter::BeginRoute(std::string_view name) {
  Enter(Stage::InRoute, Stage::Waypoints, Stage::Routes);
  buffer_ += "  <rte>\n";
  Element("    ", "name", name);
  ++counts_.routes;
}

bool GpxWriter::RoutePoint(double latitude, double longitude, std::string_view name) {
  Enter(Stage::InRoute, Stage::InRoute, Stage::InRoute);
  return LinePoint("rtept", "    ", latitude, longitude, "name", name, counts_.routePoints);
}

void GpxWriter::EndRoute() {
  Enter(Stage::Routes, Stage::InRoute, Stage::InRoute);
  buffer_ += "  </rte>\n";
}

void GpxWriter::BeginTrack(std::string_view name) {
  // Waypoints may lead straight to tracks: the stage first moves to Routes, as if an empty list of
  // routes had been written.
  if (stage_ == Stage::Waypoints) stage_ = Stage::Routes;
  Enter(Stage::InTrack, Stage::Routes, Stage::Tracks);
  buffer_ += "  <trk>\n";
  Element("    ", "name", name);
  // Every track is written as a single segment.
  buffer_ += "    <trkseg>\n";
  ++counts_.tracks;
}

bool GpxWriter::TrackPoint(double latitude, double longitude, std::optional<double> time) {
  Enter(Stage::InTrack, Stage::InTrack, Stage::InTrack);
  return LinePoint("trkpt", "      ", latitude, longitude, "time", time ? GpxDateTime(*time) : std::string(),
                   counts_.trackPoints);
}

void GpxWriter::EndTrack() {
  Enter(Stage::Tracks, Stage::InTrack, Stage::InTrack);
  buffer_ += "    </trkseg>\n  </trk>\n";
}

void GpxWriter::Finish() {
  // This lets a file with only waypoints, or with nothing at all, finish as well.
  if (stage_ == Stage::Waypoints) stage_ = Stage::Routes;
  Enter(Stage::Finished, Stage::Routes, Stage::Tracks);
  buffer_ += "</gpx>\n";
  Flush(true);
}

void GpxWriter::Flush(bool always) {
  // Flush(true) hands over whatever is left; Flush(false) waits until the buffer holds at least 64
  // KiB.
  if (buffer_.empty() || (!always && buffer_.size() < kFlushSize)) return;
  sink_.Write(buffer_);
  buffer_.clear();
}

}  // namespace conv
