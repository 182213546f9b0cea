// Opening a database from its file, and saving it to one.
#include "waypoints/database_file.h"

#include <memory>
#include <new>

#include "vmlib/files.h"
#include "vmlib/streams.h"
#include "waypoints/file_format.h"
#include "waypoints/file_reader.h"
#include "waypoints/file_writer.h"
#include "waypoints/text.h"

namespace vm {
namespace {

// Start of the file name within path.
size_t NameStart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// Start of the extension (its dot) within path, or npos; a leading dot of
// the name does not start one.
size_t ExtensionStart(std::string_view path) {
  const size_t name = NameStart(path);
  const size_t dot = path.rfind('.');
  return dot != std::string_view::npos && dot > name ? dot : std::string_view::npos;
}

void ReadWithReader(DatabaseImpl& db, CStream* stream, uint32_t formatVersion, DatabaseHeader* header,
                    ErrorStatus status) {
  ManagerImpl& manager = *db.manager;
  if (formatVersion == kWaypointFileVersion2) {
    CWaypointReader2_0_0_0(db).Read(stream, header, &manager.pendingReferences, manager.progress, status);
  } else if (formatVersion == kWaypointFileVersion1) {
    CWaypointReader1_0_0_0(db).Read(stream, header, &manager.pendingReferences, manager.progress, status);
  } else {
    *status = formatVersion > kWaypointFileVersion2 ? kStatusNewerVersion : kStatusUnknownVersion;
  }
}

void ReadDatabase(DatabaseImpl& db, const Str* path, int64_t offset, ErrorStatus status) {
  CBufferedFileStream stream(status, path, kStreamModeReadShareRead, kDatabaseFileBuffer);
  if (*status != 0) return;
  if (stream.SeekTo(offset, status) != offset || *status != 0) {
    if (*status == 0) *status = kStatusShortRead;
    return;
  }
  uint32_t formatVersion = 0;
  if (!StreamCheckMagic(&stream, kWaypointFileMagic, kWaypointFileMagicSize, status) ||
      !StreamReadUInt32(&stream, &formatVersion, status))
    return;
  DatabaseHeader header;
  ReadWithReader(db, &stream, formatVersion, &header, status);
  if (*status != 0) return;
  db.guid = header.guid;
  db.version = header.version;
  db.savedTime = header.timeStamp;
  db.flags = header.flags;
  AssignText(db.name, header.name);
  AssignText(db.path, StrView(path));
  db.offset = offset;
}

}  // namespace

DatabaseImpl* OpenDatabaseFile(ManagerImpl& manager, const Str* path, int64_t offset, ErrorStatus status) {
  *status = 0;
  DatabaseImpl* db = new (std::nothrow) DatabaseImpl(&manager, GUID{}, "", 0, false);
  if (db == nullptr) {
    *status = kStatusOutOfMemory;
    return nullptr;
  }
  // A duplicate GUID within the file is a data fault the readers throw for;
  // to the caller of an open it is one more reason the file cannot be used.
  try {
    ReadDatabase(*db, path, offset, status);
  } catch (const std::bad_alloc&) {
    *status = kStatusOutOfMemory;
  } catch (const CException&) {
    *status = kStatusUnknown;
  }
  return db;
}

std::string RecoveryCopyName(std::string_view path) {
  std::string copy(path);
  if (ExtensionStart(path) == std::string_view::npos) copy += ".";
  return copy + "~";
}

bool IsExistingFile(std::string_view path) {
  Str* p = StrNew(path);
  int32_t status = 0;
  const uint32_t attributes = FileGetAttributes(p, &status);
  StrDelete(p);
  return attributes != kFileAttributeInvalid && (attributes & kFileAttributeDirectory) == 0;
}

bool MoveAside(std::string_view path, Str* out) {
  const size_t nameStart = NameStart(path);
  const size_t extension = ExtensionStart(path);
  const std::string_view folder = path.substr(0, nameStart);
  const std::string_view stem = path.substr(
      nameStart, extension == std::string_view::npos ? std::string_view::npos : extension - nameStart);
  Str* folderText = StrNew(folder);
  Str* stemText = StrNew(stem);
  Str* bak = StrNew(".bak");
  Str* source = StrNew(path);
  _FileGetUniqueName(folderText, stemText, bak, out);
  int32_t status = 0;
  const bool moved = FileRename(source, out, &status);
  if (!moved) AssignText(out, "");
  for (Str* s : {folderText, stemText, bak, source}) StrDelete(s);
  return moved;
}

void DatabaseImpl::Save(ErrorStatus status) {
  *status = 0;
  if (IsChanged()) SaveAs(path, status);
}

void DatabaseImpl::SaveAs(const Str* newPath, ErrorStatus status) {
  *status = 0;
  // A copy: newPath may be this database's own path string.
  const std::string target(StrView(newPath));
  // Writing over the file a database is embedded in would destroy the rest
  // of that file (an archive, say).
  if (offset != 0 && target == StrView(path)) {
    *status = kStatusReadOnly;
    return;
  }
  if (target != StrView(path)) AssignText(path, target);
  if (copyOnFirstSave != 0) {
    copyOnFirstSave = 0;
    // The copy recovery falls back to; a failure to make it does not stop
    // the save itself.
    if (IsExistingFile(target)) {
      Str* copy = StrNew(RecoveryCopyName(target));
      int32_t ignored = 0;
      FileCopy(path, copy, kDatabaseFileBuffer, nullptr, nullptr, nullptr, &ignored);
      StrDelete(copy);
    }
  }
  // The writer is built (and what the file cannot hold refused) before the
  // file on disk is touched.
  const uint32_t now = StampNow();
  CWaypointFileWriter writer;
  WaypointFileWriterBuild(name, &groups, &writer, &guid, version, now, IsExportable(), IsReadOnly(), &types,
                          &waypoints, &routes, false, status);
  if (*status != 0) return;
  if (!BackupCreate(path, status)) return;
  savedTime = now;
  WaypointFileWriteToFile(status, &writer, path);
  int32_t ignored = 0;
  if (*status != 0) {
    BackupRestore(path, &ignored);
    return;
  }
  BackupDelete(path, &ignored);
  offset = 0;
  state &= static_cast<uint8_t>(~kStateChanged);
}

}  // namespace vm
