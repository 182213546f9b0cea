// A GPX 1.1 document written as it goes: waypoints, then routes, then
// tracks, each element's children in the order the GPX 1.1 schema demands,
// so that tracks of any length never have to be held in memory.
//
// Positions are WGS 84 degrees (GPX has no other datum); times are the
// library's day counts (days since 1899-12-30 00:00 UTC). Texts are UTF-8;
// the writer escapes them for XML and replaces what XML 1.0 cannot carry
// (control characters, malformed UTF-8) with U+FFFD. Empty texts leave their
// element out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace conv {

// Where the document's text goes. Write throws when it cannot take it.
class GpxSink {
public:
  virtual ~GpxSink() = default;
  virtual void Write(std::string_view text) = 0;
};

struct GpxWaypoint {
  double latitude = 0;   // degrees, -90 .. 90
  double longitude = 0;  // degrees; any finite value, written in [-180, 180)
  std::string name;      // <name>
  std::string comment;   // <cmt>
  std::string symbol;    // <sym>: the waypoint type's name
  std::string type;      // <type>: the names of the waypoint's groups
};

// What went into the document.
struct GpxCounts {
  int64_t waypoints = 0;
  int64_t routes = 0;
  int64_t routePoints = 0;
  int64_t tracks = 0;
  int64_t trackPoints = 0;
  // Points refused because no GPX file can hold their position (a latitude
  // beyond 90 degrees, a value that is not a number).
  int64_t pointsRefused = 0;
};

// The writer. Calls must come in document order: every Waypoint, then each
// route (BeginRoute, RoutePoint..., EndRoute), then each track (BeginTrack,
// TrackPoint..., EndTrack), then Finish; anything out of order throws
// std::logic_error. Text reaches the sink in pieces of about 64 KiB; the
// sink's exceptions pass through.
class GpxWriter {
public:
  // Starts the document; creator names the program in the root element.
  GpxWriter(GpxSink& sink, std::string_view creator);
  GpxWriter(const GpxWriter&) = delete;
  GpxWriter& operator=(const GpxWriter&) = delete;

  // Each point call answers false, and writes nothing, for a position that
  // GPX cannot hold (counted in pointsRefused).
  bool Waypoint(const GpxWaypoint& waypoint);
  void BeginRoute(std::string_view name);
  bool RoutePoint(double latitude, double longitude, std::string_view name);
  void EndRoute();
  void BeginTrack(std::string_view name);
  // time: a day count, or nothing for a track without times. A time outside
  // the years 1 to 9999 (or not a number) is left out of its point.
  bool TrackPoint(double latitude, double longitude, std::optional<double> time);
  void EndTrack();
  // Closes the document and hands the rest of the text to the sink.
  void Finish();

  const GpxCounts& counts() const { return counts_; }

private:
  enum class Stage { Waypoints, Routes, InRoute, Tracks, InTrack, Finished };
  void Enter(Stage stage, Stage from1, Stage from2);
  bool OpenPoint(const char* element, double latitude, double longitude, const char* indent);
  // <name>text</name> after indent and before end; nothing for empty text.
  void Element(const char* indent, const char* name, std::string_view text, const char* end = "\n");
  // A route or track point on one line, with its one child element.
  bool LinePoint(const char* element, const char* indent, double latitude, double longitude,
                 const char* child, std::string_view text, int64_t& count);
  void Flush(bool always);

  GpxSink& sink_;
  std::string buffer_;
  Stage stage_ = Stage::Waypoints;
  GpxCounts counts_;
};

// The text of s for XML content or attribute values: &, <, > and " as
// entities, CR as a character reference (so it survives the line-end
// normalisation of readers), and U+FFFD for control characters other than
// tab and line feed, for U+FFFE and U+FFFF, and for every malformed UTF-8
// sequence.
std::string GpxEscape(std::string_view s);

// A day count as an xsd:dateTime in UTC: "2009-04-01T10:00:00Z", with
// milliseconds (".250") only when the time has them. Empty for a value that
// is not a number or outside the years 1 to 9999.
std::string GpxDateTime(double dayCount);

}  // namespace conv
