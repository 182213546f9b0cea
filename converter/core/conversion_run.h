// One conversion: the old database's waypoint types, waypoints, routes and
// (when asked) tracks rebuilt in a waypoint database of the library and
// written, with the track files, into the archive "Ankrum3.a4db".
//
// Both front ends run it: the wizard from its progress page, the command
// line directly. The run is synchronous; it reports through the observers
// and lets pending events run after every label change and source row.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "conversion_sink.h"
#include "library_binding.h"
#include "library_status.h"
#include "message_box.h"
#include "run_observer.h"
#include "source_database.h"
#include "vmlib/geodesy.h"
#include "vmlib/waypoints.h"

namespace conv {

// The archive's file name inside the target folder.
inline constexpr const char* kArchiveName = "Ankrum3.a4db";

struct RunSettings {
  std::filesystem::path database;      // the old program's .mdb file; never written
  std::filesystem::path targetFolder;  // existing folder; the archive is written into it
  bool convertTracks = true;
  // The datum of track points and of waypoints whose Datum key is 0. May be
  // null when tracks are left out: only waypoints of key 0 then fail.
  const GeodeticDatum* chosenDatum = nullptr;
  // Existing folder that receives the track files (the wizard's tracks
  // folder); they stay there after a run that writes the archive, and go
  // when the run throws. Unused without tracks.
  std::filesystem::path tracksFolder;
  // Folder of default_icon.tga and default_overlay.tga, the default type's
  // pictures; empty: DefaultImagesFolder().
  std::filesystem::path imagesFolder;
  SourceOpenOptions source;  // reader helper, limits and code page
  // The old database as a caller already read it, with at least the tables
  // of TablesOfRun(convertTracks), so that it is not read twice; the run
  // then reads nothing itself. Null: the run reads database.
  const SourceDatabase* openedSource = nullptr;
};

// Every table the run reads; the track tables only when tracks are converted.
std::vector<std::string> TablesOfRun(bool withTracks);

// What was read from the old database and what went into the archive.
struct RunCounts {
  // Rows read.
  int64_t typesRead = 0;        // [Waypoint types]
  int64_t waypointsRead = 0;    // Waypoints
  int64_t groupsRead = 0;       // [Waypoint groups]
  int64_t routesRead = 0;       // Routes
  int64_t routePointsRead = 0;  // [Route points]
  int64_t tracksRead = 0;       // Tracks
  int64_t trackPointsRead = 0;  // [Track data] rows of the tracks read
  // Track points left out: a date of 0 or before, or a latitude or
  // longitude of exactly 0.
  int64_t trackPointsSkipped = 0;
  // Objects written (in the archive's database).
  int64_t typesWritten = 0;
  int64_t waypointsWritten = 0;
  int64_t groupsWritten = 0;
  int64_t routesWritten = 0;
  int64_t routePointsWritten = 0;
  // Track files put into the archive (a long track continued under new
  // names gives several) and the points they hold after thinning.
  int64_t trackFilesWritten = 0;
  int64_t trackPointsKept = 0;
};

enum class RunOutcome {
  Converted,     // every step ran; the archive is complete; the closing message was shown
  StepStopped,   // a step stopped with its message; the archive holds what was built before
  NotConnected,  // the database could not be read (message shown); nothing was written
};

struct RunResult {
  RunOutcome outcome = RunOutcome::NotConnected;
  std::filesystem::path archive;  // target folder + "Ankrum3.a4db" (written unless NotConnected)
  RunCounts counts;
  // Source values the conversion used but the user should know about (an
  // icon that is no icon, a latitude outside ±90°), one sentence each.
  std::vector<std::string> warnings;
  std::string stopMessage;                        // StepStopped, NotConnected: the message shown
  std::string readerDetail;                       // NotConnected: the reader's own explanation
  std::vector<std::filesystem::path> trackFiles;  // in the archive, in order
};

// What the archive is written from, as the writer gets it: the database of
// the run and the four lists (each in reverse database order), and the
// track files in the order the tracks were read.
struct ArchiveContents {
  const CWaypointDatabase& database;
  const CWaypointGroupList& groups;
  const CWaypointRouteList& routes;
  const CWaypointTypeList& types;
  const CWaypointList& waypoints;
  const std::vector<std::filesystem::path>& trackFiles;
};

struct RunObservers {
  ProgressDisplay& progress;
  MessagePresenter& messages;  // error and information boxes with an OK button
  EventPump& events;
  // Called with false once the database is open and with true after every
  // object of the run is released; may be empty.
  std::function<void(bool enabled)> setFormEnabled;
  // Called just before the archive is written; may be empty.
  std::function<void(const ArchiveContents& contents)> beforeWrite;
  // Fed with the waypoints, routes and full-resolution tracks; may be null.
  ConversionSink* sink = nullptr;
};

// Runs a conversion. Messages are shown in the library's current language.
// Throws, after releasing every object of the run and deleting the track
// files it wrote (the form then stays disabled): LibraryError for a library
// status, SourceValueError for a value the conversion cannot read (naming
// table, column, row and key), DatumError for a datum it cannot build, and
// std::invalid_argument when tracks are to be converted without a chosen
// datum. The source file is only read.
RunResult RunConversion(const RunSettings& settings, const GeodesyGlobals& geodesy,
                        const RunObservers& observers);

// The default pictures' folder: "images" beside the running executable, else
// the installed data folder as seen from the executable (an install moved to
// another prefix), else the installed data folder.
std::filesystem::path DefaultImagesFolder();

}  // namespace conv
