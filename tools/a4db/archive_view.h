// An archive opened through the library's archive reader, with what a4db
// needs on top: the header, where the waypoint database lies, the database
// opened in a manager of its own, and each track file taken out on its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "library_status.h"
#include "vmlib/backup.h"
#include "vmlib/tracks.h"
#include "vmlib/waypoints.h"

namespace a4db {

// A failure that names the file and the reason.
class A4dbError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// "file: the library's message (code 0x1001F)".
std::string LibraryFailure(const std::filesystem::path& file, int32_t status);

// A private folder under the temporary folder (or the one given), removed
// with everything in it when the object goes.
class ScratchFolder {
public:
  explicit ScratchFolder(const std::filesystem::path& parent = {});
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Removes everything in the folder.
  void Clear() const;

private:
  std::filesystem::path path_;
};

// How the archive carries its waypoint database.
enum class DatabaseForm {
  None,         // no database
  Embedded,     // database bytes in place
  FileRecord,   // a copy of a database file
  Unreachable,  // embedded in an archive whose kind lets the reader show only file records
};

class ArchiveView {
public:
  // Opens the archive (of whatever kind its header names). Throws A4dbError.
  explicit ArchiveView(std::filesystem::path archive);
  ~ArchiveView();
  ArchiveView(const ArchiveView&) = delete;
  ArchiveView& operator=(const ArchiveView&) = delete;

  const std::filesystem::path& path() const { return path_; }
  CNavBackup& backup() const { return *backup_; }
  uint8_t kind() const { return kind_; }
  int64_t directoryOffset() const { return directoryOffset_; }
  int64_t fileSize() const { return fileSize_; }

  DatabaseForm databaseForm() const { return databaseForm_; }
  // Opens the waypoint database in the view's manager (once; later calls
  // answer the same database). Throws A4dbError; requires a form of
  // Embedded or FileRecord.
  CWaypointDatabase& OpenDatabase();
  // Takes the database out into folder as one file and answers its path:
  // the record under its stored name, the embedded bytes as "Waypoints.wpt".
  // Throws A4dbError.
  std::filesystem::path ExtractDatabase(const std::filesystem::path& folder);

  // Takes track item index out into folder (which should be empty) and
  // answers the file's path. Throws A4dbError.
  std::filesystem::path ExtractTrack(int32_t index, const std::filesystem::path& folder);
  // The track of item index, read from its file. Throws A4dbError.
  conv::ObjectPtr<CNavTrack> LoadTrack(int32_t index);

private:
  std::filesystem::path path_;
  conv::ObjectPtr<CNavBackup> backup_;
  uint8_t kind_ = 0;
  int64_t directoryOffset_ = 0;
  int64_t fileSize_ = 0;
  DatabaseForm databaseForm_ = DatabaseForm::None;
  // Holds the files the manager's database was read from; goes after it.
  std::unique_ptr<ScratchFolder> scratch_;
  conv::ObjectPtr<CBmp32> icon_, overlay_;
  conv::ObjectPtr<CWaypointManager> manager_;
  CWaypointDatabase* database_ = nullptr;  // owned by manager_
};

}  // namespace a4db
