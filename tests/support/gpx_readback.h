// Reading GPX back for the tests: GPSBabel (an independent reader) reads our
// file and writes its own GPX, and a small XML reader takes that apart.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gpxtest {

struct GpxPoint {
  double lat = 0, lon = 0;
  std::string name, time;
};
struct GpxWpt {
  GpxPoint at;
  std::string cmt, sym, type;
};
struct GpxRte {
  std::string name;
  std::vector<GpxPoint> points;
};
struct GpxTrk {
  std::string name;
  std::vector<GpxPoint> points;  // of every segment, in order
};
struct GpxContent {
  std::vector<GpxWpt> wpts;
  std::vector<GpxRte> rtes;
  std::vector<GpxTrk> trks;
  // The root's children in document order ("metadata", "wpt", "rte", "trk").
  std::vector<std::string> order;
};

// Parses a GPX document (namespace prefixes ignored; entities and character
// references resolved). Fails the current test on malformed XML.
GpxContent ParseGpx(const std::string& text);

// Whether a program is on the PATH.
bool HaveProgram(const std::string& name);

// Runs a command line through the shell; answers its exit status and puts
// its standard output and error into out and err (when given).
int RunCommand(const std::string& command, std::string* out = nullptr, std::string* err = nullptr);

// Quotes a text for the shell.
std::string ShellQuoted(const std::string& text);

// The GPX that GPSBabel writes after reading file as GPX; nullopt (with a
// test failure) when GPSBabel refuses the file.
std::optional<std::string> GpsBabelRoundTrip(const std::filesystem::path& file);

// A copy of the GPX 1.1 schema on this machine (VM_GPX_XSD, else the places
// Debian packages put schemas), or empty.
std::filesystem::path InstalledGpxSchema();

std::string ReadText(const std::filesystem::path& file);

}  // namespace gpxtest
