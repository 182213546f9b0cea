// Where the old program kept its database, read the way it was set up: its
// registry value, else its folder under Program Files.
#include <system_error>

#include "platform/registry.h"
#include "wizard_model.h"

namespace conv {
namespace {

namespace fs = std::filesystem;
using vm::registry::Hive;

constexpr std::string_view kSettingsKey = "Software\\VB and VBA Program Settings\\GPS\\GPS";
constexpr std::string_view kWindowsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// A Windows path as this machine sees it: through the prefix's drives, or
// unchanged when it names no mapped drive.
fs::path LocalPath(const std::string& windowsPath) {
  if (auto mapped = vm::registry::MapDrivePath(windowsPath)) return fs::path(*mapped);
  return fs::path(windowsPath);
}

// The shell's Program Files folder: the prefix's own, else the one the
// registry names; empty without a prefix.
fs::path ProgramFilesFolder() {
  const std::string prefix = vm::registry::PrefixFolder();
  if (prefix.empty()) return {};
  std::error_code ec;
  const fs::path own = fs::path(prefix) / "drive_c" / "Program Files";
  if (fs::is_directory(own, ec)) return own;
  if (auto value = vm::registry::ReadString(Hive::kLocalMachine, kWindowsKey, "ProgramFilesDir"))
    return LocalPath(*value);
  return {};
}

}  // namespace

fs::path DefaultDatabasePath() {
  if (vm::registry::KeyExists(Hive::kCurrentUser, kSettingsKey)) {
    // An existing key without the value names no database.
    const auto value = vm::registry::ReadString(Hive::kCurrentUser, kSettingsKey, "Database");
    return value && !value->empty() ? LocalPath(*value) : fs::path();
  }
  const fs::path programFiles = ProgramFilesFolder();
  if (programFiles.empty()) return {};
  return programFiles / "Ankrum Pro 3" / "gps.mdb";
}

}  // namespace conv
