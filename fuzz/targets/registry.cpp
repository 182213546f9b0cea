// The Wine registry reader over arbitrary text. The input's first line names
// the key and the value to look up, separated by a tab; the rest is a
// registry file, read as system.reg and user.reg of a scratch prefix (the
// process's WINEPREFIX) and from memory with the questions the library asks.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/registry.h"

namespace {
namespace reg = vm::registry;

struct Prefix {
  vmfuzz::ScratchFolder folder{"wine"};
  Prefix() {
    std::filesystem::create_directories(folder.path() + "/dosdevices/c:");
    setenv("WINEPREFIX", folder.path().c_str(), 1);
  }
};

const std::string& PrefixFolder() {
  static Prefix prefix;  // removed at exit
  return prefix.folder.path();
}

const std::pair<const char*, const char*> kLibraryQueries[] = {
    {"Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir"},
    {"Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion"},
    {"Software\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009", "Installed"},
    {"System\\CurrentControlSet\\Control\\ProductOptions", "ProductType"},
};

// Reading a value and asking whether its key exists must agree.
void Ask(reg::Hive hive, std::string_view key, std::string_view name) {
  const auto value = reg::ReadValue(hive, key, name);
  vmfuzz::Trace("value of type", value ? static_cast<int64_t>(value->type) : -1, reg::KeyExists(hive, key));
  if (value && !reg::KeyExists(hive, key)) std::abort();
  if (const auto text = reg::ReadString(hive, key, name)) reg::MapDrivePath(*text);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& prefix = PrefixFolder();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t end = input.find('\n');
  const std::string_view query = input.substr(0, end);
  const std::string_view text = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
  const size_t tab = query.find('\t');
  const std::string_view key = query.substr(0, tab);
  const std::string_view name = tab == std::string_view::npos ? std::string_view{} : query.substr(tab + 1);

  vmfuzz::WriteBytes(prefix + "/system.reg", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  vmfuzz::WriteBytes(prefix + "/user.reg", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  Ask(reg::Hive::kLocalMachine, key, name);
  Ask(reg::Hive::kCurrentUser, key, name);
  for (const auto& [k, n] : kLibraryQueries) {
    const auto value = reg::FindValueIn(text, k, n);
    if (value && !reg::KeyExistsIn(text, k)) std::abort();
  }
  return 0;
}
