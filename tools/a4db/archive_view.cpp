/*
 * Opens a backup archive with the library's reader and gives the commands what they need from it:
 * header fields read directly from the file, the form the waypoint database takes, and ways to
 * take the database or a single track out to disk or into memory. ScratchFolder makes private
 * folders that are removed on destruction. ExtractDatabase and ExtractTrack write into a caller's
 * folder, while OpenDatabase and LoadTrack use a scratch folder that the view creates on first
 * need. The database is opened once and cached, together with the waypoint manager and bitmaps it
 * needs. Library failures become A4dbError messages naming the archive and the status code.
 */
#include "archive_view.h"

#include <stdlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "vmlib/errors.h"

namespace a4db {
namespace {

// Where the header keeps what the reader does not show (the format itself
// is the library's; these two fields are only displayed).
constexpr size_t kHeaderSize = 26;
// Kind is one byte at offset 17. The directory offset is eight little-endian bytes at 18 through
// 25, which fills the 26-byte header.
constexpr size_t kKindOffset = 17;
constexpr size_t kDirectoryOffsetOffset = 18;
// Compared without its terminating zero, that is, as its first 13 bytes.
constexpr char kMagic[] = "Ankrum4Backup";
constexpr size_t kCopyPiece = 65536;

std::string FolderText(const std::filesystem::path& folder) {
  std::string text = folder.string();
  // The library takes folders as text ending in a slash: "out" becomes "out/", and "out/" stays as
  // it is.
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

// The one file a restore into an empty folder made.
std::filesystem::path RestoredFile(const std::filesystem::path& folder, const std::filesystem::path& archive,
                                   const char* what) {
  // Only regular files count. Zero or several files both throw, which is why callers restore into
  // an empty folder.
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  if (files.size() != 1) throw A4dbError(archive.string() + ": the " + what + " was not restored");
  return files.front();
}

}  // namespace

std::string LibraryFailure(const std::filesystem::path& file, int32_t status) {
  char code[24];
  // The library's text for the status is followed by its hex value; for example, status 255 ends
  // in " (code 0xFF)".
  std::snprintf(code, sizeof code, " (code 0x%X)", static_cast<unsigned>(status));
  return file.string() + ": " + ErrorToStr(status) + code;
}

ScratchFolder::ScratchFolder(const std::filesystem::path& parent) {
  std::error_code ec;
  // With no parent, the system's temporary folder is used. mkdtemp replaces the six X's in place,
  // which is why pattern is a mutable string.
  const std::filesystem::path base = parent.empty() ? std::filesystem::temp_directory_path(ec) : parent;
  std::string pattern = (base / ".a4db-XXXXXX").string();
  if (ec || mkdtemp(pattern.data()) == nullptr)
    throw A4dbError((base / ".a4db-XXXXXX").string() +
                    ": cannot create a working folder: " + std::strerror(ec ? ec.value() : errno));
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing if removal fails.
  std::filesystem::remove_all(path_, ec);
}

// Removes the folder's contents but keeps the folder itself, so path() stays valid for the next
// restore.
void ScratchFolder::Clear() const {
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    std::filesystem::remove_all(entry.path());
}

ArchiveView::ArchiveView(std::filesystem::path archive) : path_(std::move(archive)) {
  // The header is read only for display and for the kind to open with; the
  // library's reader decides whether the file is an archive at all.
  std::array<char, kHeaderSize> header{};
  std::ifstream in(path_, std::ios::binary);
  // A short file or a different magic leaves kind_ and directoryOffset_ at their defaults; the
  // library's reader then decides whether the file opens.
  if (in.read(header.data(), header.size()) && std::memcmp(header.data(), kMagic, sizeof kMagic - 1) == 0) {
    kind_ = static_cast<uint8_t>(header[kKindOffset]);
    uint64_t offset = 0;
    for (int i = 7; i >= 0; --i)
      offset = offset << 8 | static_cast<uint8_t>(header[kDirectoryOffsetOffset + static_cast<size_t>(i)]);
    directoryOffset_ = static_cast<int64_t>(offset);
  }
  std::error_code ec;
  fileSize_ = static_cast<int64_t>(std::filesystem::file_size(path_, ec));

  int32_t status = 0;
  // kind_ tells the reader which kind to open the archive as. A null result means the reader
  // refused the file, with the reason in status.
  backup_.reset(NavBackupCreate(conv::OwnedStr(path_.string()), kind_, nullptr, &status));
  if (!backup_) throw A4dbError(LibraryFailure(path_, status));

  // With kind 0, a positive database offset means bytes embedded in the archive, and otherwise a
  // database file record. With any other kind, a positive offset means a file record the reader
  // can restore, and none means the reader cannot reach the database.
  if ((backup_->GetContents() & kBackupDatabase) == 0)
    databaseForm_ = DatabaseForm::None;
  else if (kind_ == 0)
    databaseForm_ = backup_->GetDatabaseOffset() > 0 ? DatabaseForm::Embedded : DatabaseForm::FileRecord;
  else
    databaseForm_ = backup_->GetDatabaseOffset() > 0 ? DatabaseForm::FileRecord : DatabaseForm::Unreachable;
}

ArchiveView::~ArchiveView() = default;

std::filesystem::path ArchiveView::ExtractDatabase(const std::filesystem::path& folder) {
  // A file record goes through the library's restore; the single file it leaves in folder is the
  // database, whatever name it got.
  if (databaseForm_ == DatabaseForm::FileRecord) {
    int32_t status = 0;
    backup_->RestoreDatabaseFile(conv::OwnedStr(FolderText(folder) + "database"), &status);
    if (status != 0)
      throw A4dbError(LibraryFailure(path_, status) + " while taking out the waypoint database");
    return RestoredFile(folder, path_, "waypoint database file");
  }
  if (databaseForm_ != DatabaseForm::Embedded)
    throw A4dbError(path_.string() + ": the waypoint database lies embedded in an archive of kind " +
                    std::to_string(kind_) + ", where the archive reader shows only database files");

  // The embedded database is a database file's bytes in place: copied as
  // they are, they are that file.
  const std::filesystem::path target = folder / "Waypoints.wpt";
  std::ifstream in(path_, std::ios::binary);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) throw A4dbError(target.string() + ": cannot create the file: " + std::strerror(errno));
  // Copies GetDatabaseSize bytes from the database offset in 64 KiB pieces; for example, 150000
  // bytes take pieces of 65536, 65536 and 18928.
  in.seekg(backup_->GetDatabaseOffset());
  std::vector<char> piece(kCopyPiece);
  for (int64_t left = backup_->GetDatabaseSize(); left > 0;) {
    const auto n = static_cast<std::streamsize>(std::min<int64_t>(left, kCopyPiece));
    if (!in.read(piece.data(), n))
      throw A4dbError(path_.string() + ": the waypoint database is cut short by the end of the file");
    if (!out.write(piece.data(), n))
      throw A4dbError(target.string() + ": cannot write: " + std::strerror(errno));
    left -= n;
  }
  // Closing flushes the stream, and checking it afterwards catches a write that failed only on
  // that flush.
  out.close();
  if (!out) throw A4dbError(target.string() + ": cannot write: " + std::strerror(errno));
  return target;
}

CWaypointDatabase& ArchiveView::OpenDatabase() {
  // Once opened, the same database is returned on later calls without touching the disk again.
  if (database_ != nullptr) return *database_;
  if (!manager_) {
    // The manager needs icon and overlay bitmaps and display settings; these are created once, on
    // the first call, and held as members next to it.
    icon_ = conv::Made(Bmp32Create(16, 16, false));
    overlay_ = conv::Made(Bmp32Create(8, 8, false));
    manager_ =
        conv::Made(WaypointManagerCreate(icon_.get(), overlay_.get(), 0, 7.5f, 7.5f, conv::OwnedStr("Tahoma"),
                                         10, 0, 0xFF000000u, 10, 0, 0xFF000000u, 5));
  }
  std::filesystem::path file = path_;
  int64_t offset = backup_->GetDatabaseOffset();
  // An embedded database is opened inside the archive at its offset. Any other form is first
  // restored into the scratch folder and opened from its start, at offset 0.
  if (databaseForm_ != DatabaseForm::Embedded) {
    if (!scratch_) scratch_ = std::make_unique<ScratchFolder>();
    const std::filesystem::path folder = scratch_->path() / "database";
    std::filesystem::create_directory(folder);
    file = ExtractDatabase(folder);
    offset = 0;
  }
  int32_t status = 0;
  database_ = manager_->OpenDatabase(conv::OwnedStr(file.string()), offset, &status);
  if (database_ == nullptr)
    throw A4dbError(LibraryFailure(path_, status) + " while reading the waypoint database");
  return *database_;
}

std::filesystem::path ArchiveView::ExtractTrack(int32_t index, const std::filesystem::path& folder) {
  // The reader restores the selected items: select this one alone, and put
  // the flags back afterwards.
  const int32_t count = backup_->GetTrackCount();
  // RestoreTracks restores whichever tracks are selected, so every flag is saved first and put
  // back afterwards. The flags are put back before status is checked, so a failed restore leaves
  // the selection as it was.
  std::vector<bool> selected(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    selected[static_cast<size_t>(i)] = backup_->GetTrack(i)->GetSelected();
    backup_->GetTrack(i)->SetSelected(i == index);
  }
  int32_t status = 0;
  backup_->RestoreTracks(conv::OwnedStr(FolderText(folder)), false, &status);
  for (int32_t i = 0; i < count; ++i) backup_->GetTrack(i)->SetSelected(selected[static_cast<size_t>(i)]);
  if (status != 0) throw A4dbError(LibraryFailure(path_, status));
  return RestoredFile(folder, path_, "track file");
}

conv::ObjectPtr<CNavTrack> ArchiveView::LoadTrack(int32_t index) {
  if (!scratch_) scratch_ = std::make_unique<ScratchFolder>();
  const std::filesystem::path folder = scratch_->path() / "track";
  // The folder is emptied before each load and removed after it, so RestoredFile sees exactly the
  // one track just restored and the track file does not stay on disk once read.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  const std::filesystem::path file = ExtractTrack(index, folder);
  int32_t status = 0;
  conv::ObjectPtr<CNavTrack> track(NavTrackCreate2(conv::OwnedStr(file.string()), &status));
  std::filesystem::remove_all(folder);
  if (!track) throw A4dbError(LibraryFailure(path_, status));
  return track;
}

}  // namespace a4db
