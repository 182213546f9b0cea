// The import steps of a run, in their order: waypoint types, waypoints,
// routes and tracks. Each reads its source table once, reports its progress
// per row and returns false when it stopped with a message (a table that
// cannot be opened, a route point whose waypoint is missing); anything else
// that goes wrong throws (LibraryError, SourceValueError, DatumError).
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "conversion_run.h"
#include "datum_selection.h"
#include "library_status.h"
#include "message_box.h"
#include "run_observer.h"
#include "source_database.h"
#include "source_index.h"
#include "vmlib/waypoints.h"

namespace conv {

// Degrees of the old database to radians, with the old program's value of
// pi / 180 taken to double precision.
inline constexpr double kRadiansPerDegree = 0.017453292519943295769;

// The objects of the database by name, each name holding the first object
// that took it, so a lookup answers what a walk over the objects in the
// order they were made would.
template <class T>
class NameIndex {
public:
  // Adds object under its current name unless an earlier one holds it.
  void Add(T* object) { first_.try_emplace(std::string(StrText(object->GetName())), object); }
  T* Find(const std::string& name) const {
    const auto it = first_.find(name);
    return it == first_.end() ? nullptr : it->second;
  }

private:
  std::unordered_map<std::string, T*> first_;
};

struct ImportContext {
  const SourceDatabase& source;
  const GeodesyGlobals& geodesy;
  SourceDatums& datums;
  const GeodeticDatum* chosenDatum;  // datum key 0 and track points; may be null
  CWaypointManager& manager;
  CWaypointDatabase& database;
  ProgressDisplay& progress;
  EventPump& events;
  MessagePresenter& messages;
  RunCounts& counts;
  std::vector<std::string>& warnings;
  std::string& stopMessage;  // the message of a step that stopped
  NameIndex<CWaypointType> types = {};
  NameIndex<CWaypoint> waypoints = {};
  ConversionSink* sink = nullptr;  // gets every kept track point; may be null
};

// Shows the message of a step that stops (error box, OK) and keeps it.
void StopStep(ImportContext& context, std::string message);
// Throws LibraryError unless status is 0; the message names the row and the
// column whose value the library refused (a name too long for the store).
void CheckValueStatus(int32_t status, const SourceRow& row, std::string_view column);
// A table a step looks rows up in; one that is missing cannot be queried,
// which ends the run (SourceValueError with the table-not-opened message).
const SourceTable& LookupTable(const ImportContext& context, const char* name);

// One type per row of [Waypoint types]: the icon file's picture, or a copy
// of the manager's default type when the file is missing or no icon. A
// missing table throws (SourceValueError): nothing has been built yet.
bool ImportWaypointTypes(ImportContext& context);
// One waypoint per row of Waypoints, in WGS 84, in the group of its group's
// description (groups of equal descriptions are one).
bool ImportWaypoints(ImportContext& context);
// One route per route description met in [Route points], each row a point
// on the waypoint of its waypoint's description.
bool ImportRoutes(ImportContext& context);
// One track file per track with more than one point kept, written into
// tracksFolder; every file a track wrote (a long track continues under new
// names) is appended to trackFiles.
bool ImportTracks(ImportContext& context, const std::filesystem::path& tracksFolder,
                  std::vector<std::filesystem::path>& trackFiles);

}  // namespace conv
