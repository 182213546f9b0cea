// The readers of waypoint database files (format in waypoints/file_format.h).
// Each reads from a stream positioned after the format version, appending
// the objects straight into the database being opened, inside one update
// bracket per collection, without generated names, new GUIDs or
// notifications. References by GUID go to the pending list for EndLoading.
//
// Status codes: the stream's (0x10009 for a short read), 0x1001F for a count,
// length, marker, index, enumeration or value out of range, 0xA000A for more
// groups than the database's limit, 0xA0014/0xA0015/0xA0016 and 0xA001E for
// a type record that fails the icon or font checks. A duplicate GUID within
// the file throws CException. What was read before a failure stays in the
// database, which the caller discards.
#pragma once

#include <cstdint>
#include <string>

#include "vmlib/progress.h"
#include "vmlib/streams.h"
#include "waypoints/store.h"

namespace vm {

// What a reader hands back about the database itself.
struct DatabaseHeader {
  GUID guid{};
  uint32_t version = 0;
  uint32_t timeStamp = 0;
  std::string name;
  uint8_t flags = 0;  // bits 0-2 only
};

// The current format, 2.0.0.0.
class CWaypointReader2_0_0_0 {
public:
  explicit CWaypointReader2_0_0_0(DatabaseImpl& database) : db_(database) {}
  void Read(CStream* stream, DatabaseHeader* header, PendingReferences* pending, CProgress* progress,
            ErrorStatus status);

private:
  DatabaseImpl& db_;
};

// The older format 1.0.0.0: waypoints and routes only, every object with a
// new GUID; route points refer to waypoint records by their index.
class CWaypointReader1_0_0_0 {
public:
  explicit CWaypointReader1_0_0_0(DatabaseImpl& database) : db_(database) {}
  void Read(CStream* stream, DatabaseHeader* header, PendingReferences* pending, CProgress* progress,
            ErrorStatus status);

private:
  DatabaseImpl& db_;
};

}  // namespace vm
