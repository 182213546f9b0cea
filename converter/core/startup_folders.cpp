/*
 * Finds the converter's folders from an environment lookup that is passed in, never from the
 * process directly, so the caller decides where each variable comes from. The home folder is taken
 * from $HOME, else from the password database, and it feeds every default that depends on it. The
 * user folders are read from user-dirs.dirs, with home + a fixed name as the fallback. The shared
 * data folder comes from the first absolute entry of $XDG_DATA_DIRS, and the Program Files folder
 * from a Wine prefix when it exists. The temporary folder comes from the library, and every folder
 * that is found ends in "/".
 */
#include "startup_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <vector>

#include "vmlib/files.h"
#include "vmlib/frame.h"

namespace conv {
namespace {

// stat follows links, so a link to a folder counts; any stat failure gives false.
bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A usable XDG value: set, not empty and absolute.
std::optional<std::string> AbsoluteVariable(const EnvironmentLookup& environment, const std::string& name) {
  // A relative value such as "tmp", or an empty one, is treated as unset, so the caller falls back
  // to its default.
  std::optional<std::string> value = environment(name);
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  return value;
}

std::string HomeFolder(const EnvironmentLookup& environment) {
  if (std::optional<std::string> home = AbsoluteVariable(environment, "HOME")) return *home;
  // The buffer holds the strings of the password entry. If it is too small, getpwuid_r returns
  // non-zero and the home is empty.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // The password entry's home must be absolute too, just as $HOME must be.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return found->pw_dir;
  // An empty home makes every home-based default empty as well.
  return {};
}

// The value of one "XDG_<NAME>_DIR=..." line of user-dirs.dirs: a quoted
// "$HOME/..." or absolute path, with backslash escapes.
std::optional<std::string> UserDirValue(std::string_view value, const std::string& home) {
  // The value must open with a quote. For example, "\"$HOME/Work Docs\"" with home "/home/u" gives
  // "/home/u/Work Docs".
  if (value.size() < 2 || value.front() != '"') return std::nullopt;
  std::string text;
  size_t i = 1;
  for (; i < value.size() && value[i] != '"'; ++i) {
    // A backslash makes the next character literal, including a quote. A backslash that is the
    // last character is kept as it is.
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    text += value[i];
  }
  // Without a closing quote the line is rejected.
  if (i >= value.size()) return std::nullopt;
  // "$HOME" is expanded only as a whole component, so "$HOMEX/a" is not expanded; it is then not
  // absolute either, and gives nothing.
  if (text.rfind("$HOME", 0) == 0 && (text.size() == 5 || text[5] == '/')) {
    if (home.empty()) return std::nullopt;
    return home + text.substr(5);
  }
  if (!text.empty() && text[0] == '/') return text;
  return std::nullopt;
}

// The XDG user folder of a kind ("DESKTOP", "DOCUMENTS", "PUBLICSHARE"),
// or home + fallback.
std::string UserFolder(const std::string& kind, const std::string& fallback, const std::string& home,
                       const EnvironmentLookup& environment) {
  std::string configHome;
  if (std::optional<std::string> config = AbsoluteVariable(environment, "XDG_CONFIG_HOME"))
    configHome = *config;
  else if (!home.empty())
    configHome = home + "/.config";
  std::optional<std::string> found;
  if (!configHome.empty()) {
    // A missing or unreadable file yields no lines, so the fallback is used.
    std::ifstream file(configHome + "/user-dirs.dirs");
    const std::string key = "XDG_" + kind + "_DIR=";
    for (std::string line; std::getline(file, line);) {
      // Leading spaces and tabs are allowed; a line that starts with '#' never matches the key.
      const size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
      // The last assignment wins, as when the shell reads the file.
      if (std::optional<std::string> value =
              UserDirValue(std::string_view(line).substr(start + key.size()), home))
        found = value;
    }
  }
  if (found) return WithTrailingDelimiter(*found);
  // For example, with no entry and home "/home/u", the fallback "Desktop" gives
  // "/home/u/Desktop/". Without a home the folder is empty.
  return home.empty() ? std::string() : WithTrailingDelimiter(home + "/" + fallback);
}

// Entries are split on ':' and the first absolute one wins. "share:/usr/share" gives
// "/usr/share/". The loop runs while start <= size, so a trailing empty entry is still looked at,
// and start = size + 1 ends it.
std::string FirstDataDir(const EnvironmentLookup& environment) {
  if (std::optional<std::string> dirs = environment("XDG_DATA_DIRS")) {
    size_t start = 0;
    while (start <= dirs->size()) {
      size_t end = dirs->find(':', start);
      if (end == std::string::npos) end = dirs->size();
      const std::string entry = dirs->substr(start, end - start);
      if (!entry.empty() && entry[0] == '/') return WithTrailingDelimiter(entry);
      start = end + 1;
    }
  }
  return "/usr/local/share/";
}

}  // namespace

EnvironmentLookup ProcessEnvironment() {
  // getenv is called each time the lookup runs, not when it is made, so later changes to the
  // environment are seen.
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::string LibraryTempFolder() {
  Str* out = StrCreate(nullptr, 0);
  if (out == nullptr) throw std::bad_alloc();
  // The library writes the folder into out; it is copied before out is deleted.
  _GetTempDir(out);
  std::string folder(out->text, static_cast<size_t>(out->length));
  StrDelete(out);
  return folder;
}

std::string WithTrailingDelimiter(std::string path) {
  // An empty path stays empty, because "/" alone would name the root.
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string FolderOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  // "/opt/conv/bin" gives "/opt/conv/"; a bare "bin" gives "".
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ExecutablePath() {
  std::string path(4096, '\0');
  // readlink writes no terminator and returns the byte count. A count equal to the buffer size may
  // mean the path was cut, so it is treated as unknown.
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}

std::string ProgramFilesFolder(const EnvironmentLookup& environment) {
  std::string prefix;
  if (std::optional<std::string> wine = AbsoluteVariable(environment, "WINEPREFIX")) {
    prefix = *wine;
  } else {
    const std::string home = HomeFolder(environment);
    if (home.empty()) return {};
    prefix = home + "/.wine";
  }
  const std::string folder = WithTrailingDelimiter(prefix) + "drive_c/Program Files";
  // The folder gets its "/" only when it exists; otherwise the result is empty.
  return IsFolder(folder) ? folder + "/" : std::string();
}

ProgramFolders FindProgramFolders(std::string_view executablePath, const EnvironmentLookup& environment) {
  ProgramFolders folders;
  // The home is found once and shared by the user folders below.
  const std::string home = HomeFolder(environment);
  folders.program = FolderOf(executablePath);
  folders.programFiles = ProgramFilesFolder(environment);
  if (std::optional<std::string> data = AbsoluteVariable(environment, "XDG_DATA_HOME"))
    folders.appData = WithTrailingDelimiter(*data);
  else if (!home.empty())
    folders.appData = home + "/.local/share/";
  folders.commonAppData = FirstDataDir(environment);
  folders.commonDocuments = UserFolder("PUBLICSHARE", "Public", home, environment);
  folders.desktop = UserFolder("DESKTOP", "Desktop", home, environment);
  folders.documents = UserFolder("DOCUMENTS", "Documents", home, environment);
  folders.temp = LibraryTempFolder();
  return folders;
}

}  // namespace conv
