// A database and its file: opening, and the names used around saving and
// recovery.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "waypoints/store.h"

namespace vm {

// The database's open constructor: a new database of manager read from the
// file at path, starting at offset. The file is read through a buffered
// stream of 0x8000 bytes; the magic must match (0x10020), the format version
// picks the reader (0x10022 for a newer one, 0x10021 for another unknown
// one). A duplicate GUID inside the file is reported as 1, running out of
// memory as 6. On failure the database comes back with the status set and
// only partly read: the caller discards it (DiscardContents). References go
// to the manager's pending list. Null only when memory runs out at once.
DatabaseImpl* OpenDatabaseFile(ManagerImpl& manager, const Str* path, int64_t offset, ErrorStatus status);

// The copy that recovery falls back to: "name.ext" -> "name.ext~", a name
// without extension gets ".~".
std::string RecoveryCopyName(std::string_view path);

// Whether path names an existing file (not a folder).
bool IsExistingFile(std::string_view path);

// Renames the file to a new name in its folder built from its name without
// extension and ".bak" ("name.bak", else "name (1).bak", ...). out receives
// that name, or is emptied when the rename fails.
bool MoveAside(std::string_view path, Str* out);

}  // namespace vm
