// The folders the converter uses, found the way the desktop finds them: the
// XDG base and user folders stand in for the shell's special folders, and a
// Wine prefix for the Program Files folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace conv {

// Every folder ends in "/"; a folder the system has no counterpart for is
// empty.
struct ProgramFolders {
  std::string program;          // the executable's folder
  std::string programFiles;     // the Wine prefix's "drive_c/Program Files/", when it exists
  std::string appData;          // the user's application data: $XDG_DATA_HOME, else ~/.local/share/
  std::string commonAppData;    // the first entry of $XDG_DATA_DIRS, else /usr/local/share/
  std::string commonDocuments;  // the XDG public-share folder (~/Public/)
  std::string desktop;          // the XDG desktop folder (~/Desktop/)
  std::string documents;        // the XDG documents folder (~/Documents/)
  std::string favourites;       // no counterpart on this system: empty
  std::string temp;             // the library's temporary folder (_GetTempDir)
};

// An environment variable's value, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
// This process's environment.
EnvironmentLookup ProcessEnvironment();

// Finds the folders; the executable's path gives the program folder. The
// user folders follow the XDG rules: a variable that is unset, empty or not
// absolute takes the default, and the user folders come from
// "$XDG_CONFIG_HOME/user-dirs.dirs" ("$HOME/..." or absolute values).
ProgramFolders FindProgramFolders(std::string_view executablePath, const EnvironmentLookup& environment);

// The Program Files folder: "drive_c/Program Files/" of the Wine prefix
// ($WINEPREFIX, else ~/.wine) when that folder exists; empty otherwise.
std::string ProgramFilesFolder(const EnvironmentLookup& environment);

// The library's temporary folder (_GetTempDir), ending in "/".
std::string LibraryTempFolder();

// The running executable's full path (/proc/self/exe resolved); empty when
// the system does not tell.
std::string ExecutablePath();

// The folder part of a path, with its trailing "/" ("" when there is none).
std::string FolderOf(std::string_view path);
// path with a "/" added unless it ends in one; "" stays "".
std::string WithTrailingDelimiter(std::string path);

}  // namespace conv
