// The folder in which a run writes its track files before they go into the
// archive. The wizard empties it when it starts and removes it when it ends.
#pragma once

#include <filesystem>
#include <stdexcept>

namespace conv {

// No folder for the track files can be made in the temporary folder. The
// message, in the current language, names that folder and says how to
// choose another.
class TracksFolderError : public std::runtime_error {
public:
  explicit TracksFolderError(const std::filesystem::path& temporaryFolder);
};

// The library's temporary folder (_GetTempDir) + "GPXTracks".
std::filesystem::path DefaultTracksFolder();

// Deletes folder with everything in it: each file is made writable
// (FileSetReadOnly) and deleted (FileDelete), each sub-folder likewise, then
// the folder itself. A symbolic link is deleted as a link: nothing it points
// to is touched, as the folder lies in a folder every user can write to.
// Nothing when folder does not exist. Throws LibraryError with the library
// code of the first file that cannot be made writable or deleted, and
// std::filesystem::filesystem_error when a folder cannot be listed or
// removed.
void DeleteFolderTree(const std::filesystem::path& folder);

// DeleteFolderTree, then creates the folder anew (and any missing parent).
// Throws as DeleteFolderTree, and TracksFolderError (naming the folder's
// parent) when the folder cannot be created.
void PrepareEmptyFolder(const std::filesystem::path& folder);

}  // namespace conv
