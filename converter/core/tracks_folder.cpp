/*
 * Deletes and recreates the folder a run writes its track files into, using the library's file
 * calls for files and std::filesystem for folders. DeleteFolderTree examines the top path without
 * following a link, and DeleteTree walks a listing taken up front, recursing into each sub-folder
 * before removing the folder itself. PrepareEmptyFolder runs DeleteFolderTree and then creates the
 * folder again.
 */
#include "tracks_folder.h"

#include <vector>

#include "library_status.h"
#include "texts.h"
#include "vmlib/files.h"

namespace conv {
namespace {

namespace fs = std::filesystem;

// The names in folder, taken before anything is deleted.
std::vector<std::string> EntryNames(const fs::path& folder) {
  OwnedStr pattern((folder / "*").string());
  std::vector<std::string> names;
  FileFindHandle search = nullptr;
  FileFindData data;
  int32_t status = 0;
  // When the first find fails, its status still goes through CheckStatus; if that does not raise,
  // no names are returned.
  if (!FileFindFirst(pattern, &search, &data, &status)) {
    CheckStatus(status);
    return names;
  }
  do {
    names.emplace_back(data.name);
  } while (FileFindNext(search, &data, &status));
  // The search handle is closed before the status of the last FileFindNext is checked, so it is
  // released even when that check throws.
  FileFindClose(search);
  CheckStatus(status);
  return names;
}

void DeleteFile(const fs::path& file, bool makeWritable) {
  OwnedStr path(file.string());
  int32_t status = 0;
  if (makeWritable) {
    FileSetReadOnly(path, false, &status);
    CheckStatus(status);
  }
  FileDelete(path, &status);
  CheckStatus(status);
}

void DeleteTree(const fs::path& folder) {
  for (const std::string& name : EntryNames(folder)) {
    const fs::path entry = folder / name;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(entry, ec);
    if (ec || !fs::exists(st)) continue;  // gone since the listing
    if (fs::is_directory(st)) {
      DeleteTree(entry);
    } else {
      // A link's permissions are its target's: leave them alone.
      DeleteFile(entry, !fs::is_symlink(st));
    }
  }
  fs::remove(folder);
}

}  // namespace

fs::path DefaultTracksFolder() {
  OwnedStr temp;
  _GetTempDir(temp);
  return fs::path(std::string(temp.view())) / "GPXTracks";
}

void DeleteFolderTree(const fs::path& folder) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(folder, ec);
  if (ec || !fs::exists(st)) return;
  if (!fs::is_directory(st)) {
    // A file or a link where the folder should be: it goes, its target stays.
    DeleteFile(folder, false);
    return;
  }
  DeleteTree(folder);
}

TracksFolderError::TracksFolderError(const fs::path& temporaryFolder)
    : std::runtime_error(Text(TextId::TracksFolderNotMade, {temporaryFolder.string()})) {}

void PrepareEmptyFolder(const fs::path& folder) {
  DeleteFolderTree(folder);
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The error names the parent, the temporary folder the track folder was meant to be made in, not
  // the track folder itself.
  if (ec) throw TracksFolderError(folder.parent_path());
}

}  // namespace conv
