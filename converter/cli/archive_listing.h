// What a backup archive holds, read back through the library: the archive's
// directory (NavBackupCreate), the embedded waypoint database (the manager's
// OpenDatabase at the archive's database offset) and each track file
// (NavTrackGetInfoFromFile). The demo prints it after converting the sample.
#pragma once

#include <filesystem>
#include <string>

namespace conv::cli {

// The listing as text (UTF-8 names are shown as the archive's code page
// bytes read as Windows-1252). scratch is an existing folder for the track
// files taken out of the archive. The library must be initialised. Throws
// LibraryError when the archive cannot be opened.
std::string DescribeArchive(const std::filesystem::path& archive, const std::filesystem::path& scratch);

}  // namespace conv::cli
