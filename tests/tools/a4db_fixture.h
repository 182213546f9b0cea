// Archives for the a4db tests, written by the library's archive writer from
// a database whose names need more than ASCII, and what a reader must find
// in them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace a4dbtest {

// The contents as a GPX reader should see them: texts in UTF-8, positions
// in degrees.
struct ExpectedWaypoint {
  std::string name, comment, symbol;
  std::vector<std::string> groups;  // sorted
  double latitude, longitude;
};
struct ExpectedRoute {
  std::string name;
  std::vector<std::string> points;
};
struct ExpectedTrack {
  std::string name;
  std::vector<double> latitudes, longitudes;  // every point of the track file
  std::vector<double> times;                  // day counts; empty without times
  double length;                              // metres
};
struct ExpectedContents {
  int32_t types = 0, groups = 0;
  std::vector<ExpectedWaypoint> waypoints;
  std::vector<ExpectedRoute> routes;
  std::vector<ExpectedTrack> tracks;
};

struct SampleArchive {
  std::filesystem::path path;
  std::vector<std::filesystem::path> trackFiles;  // the files written into the archive
  ExpectedContents expected;
};

// Writes "Ankrum3.a4db" and its track files into folder: waypoints named
// with é, ü, ø, å, ß (Windows-1252 bytes), a comment with markup characters
// and a line break, a waypoint in two groups and one in none, two routes,
// a track with times and one without. The library must be initialised.
SampleArchive WriteSampleArchive(const std::filesystem::path& folder);

// The counts of the waypoint database at offset of file, read by the
// library; status receives the open's code.
struct DatabaseCounts {
  int32_t types = -1, waypoints = -1, groups = -1, routes = -1;
  bool operator==(const DatabaseCounts&) const = default;
};
DatabaseCounts ReadDatabaseCounts(const std::filesystem::path& file, int64_t offset, int32_t* status);

}  // namespace a4dbtest
