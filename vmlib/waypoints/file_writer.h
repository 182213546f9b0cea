// The writer of waypoint database files (format in waypoints/file_format.h):
// built from four item arrays, then written at a stream's current position.
#pragma once

#include <cstdint>
#include <string>

#include "vmlib/guid.h"
#include "vmlib/streams.h"
#include "waypoints/export_guids.h"
#include "waypoints/pointer_list.h"

namespace vm {

struct CWaypointFileWriter {
  // Export GUIDs: each written object of a database and the new GUID its
  // record got.
  ExportGuidTable exportGuids;
  uint8_t exportable = 0;
  const CPointerList* groups = nullptr;
  GUID databaseGuid{};
  uint8_t exportCopy = 0;
  std::string name;
  uint8_t readOnly = 0;
  const CPointerList* routes = nullptr;
  uint32_t timeStamp = 0;
  const CPointerList* types = nullptr;
  uint32_t version = 0;
  const CPointerList* waypoints = nullptr;
};

// Fills writer. With exportCopy set every object of the arrays must be
// exportable (types, waypoints, groups, routes; each array from its last
// item): the first that is not stops with 0xA0001. Null arrays count as empty.
// Then everything must fit the file (WaypointFileCheck).
void WaypointFileWriterBuild(const Str* name, const CPointerList* groups, CWaypointFileWriter* writer,
                             const GUID* databaseGuid, uint32_t version, uint32_t timeStamp, bool exportable,
                             bool readOnly, const CPointerList* types, const CPointerList* waypoints,
                             const CPointerList* routes, bool exportCopy, ErrorStatus status);

// Refuses, before anything is written, what the file cannot hold or a reader
// would refuse: more than 65535 types (0xA000E), groups (0xA000A) or routes
// (0xA000C), more than 0xFFFFFF waypoints (0xA000F) or group members
// (0xA000F), a route of more than 65535 points (0xA000D), a waypoint with
// more than 255 links (0xA000B), and a type whose icon, hotspot, overlay or
// font sizes fail the checks (0xA0014, 0xA0015, 0xA0016, 0xA001E, 0xA001F).
void WaypointFileCheck(const CWaypointFileWriter& writer, ErrorStatus status);

// Writes the database at the stream's position after WaypointFileCheck, in
// writes of 64 KiB (a longer text in one of its own), stopping at the first
// failing write with its code; what was written before it stays. With
// exportCopy set, every record gets a new GUID and references use the new
// GUIDs (a reference to an object not written is left out).
void WaypointFileWrite(ErrorStatus status, CWaypointFileWriter* writer, CStream* stream);

// Writes the database as the file at path (created, replacing one that
// exists) through a buffered stream of 0x8000 bytes. An open failure leaves
// its code; a file left incomplete by a later failure is deleted.
void WaypointFileWriteToFile(ErrorStatus status, CWaypointFileWriter* writer, const Str* path);

}  // namespace vm
