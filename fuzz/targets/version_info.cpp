// The version readers over arbitrary bytes: the file as an executable (ELF
// section or PE RT_VERSION resource) through VersionInfoGetProgNameAndVersion,
// and the same bytes as a bare version block through the block parser, so
// the parser is reached without the executable around it.
#include <cstdlib>
#include <span>
#include <string>

#include "core/version_info.h"
#include "fuzz_support.h"
#include "vmlib/sysinfo.h"

namespace {
constexpr int32_t kNoVersionResource = 0x50000;
constexpr int32_t kNoProductName = 0x50001;
constexpr int32_t kNoFileVersion = 0x50002;

const char* const kQueries[] = {
    "StringFileInfo\\041304E4\\FileVersion",
    "StringFileInfo\\041304E4\\ProductName",
    "VarFileInfo\\Translation",
    "",
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vmfuzz::EnsureLibrary();
  {
    const vmfuzz::ScratchFile file(data, size, ".exe");
    const vmfuzz::OwnedStr path(file.path()), product("stale"), version("stale");
    int32_t status = -1;
    VersionInfoGetProgNameAndVersion(path.get(), product.get(), version.get(), &status);
    vmfuzz::Trace("version", version.get()->length, status);
    // Whatever fails, the outputs hold what was found and nothing older.
    switch (status) {
      case 0:
        break;
      case kNoProductName:
        if (product.get()->length != 0) std::abort();
        break;
      case kNoVersionResource:
      case kNoFileVersion:
        if (product.get()->length != 0 || version.get()->length != 0) std::abort();
        break;
      default:
        std::abort();
    }
  }
  const std::span<const uint8_t> block(data, size);
  for (const char* query : kQueries) {
    std::string value;
    vm::VersionBlockQuery(block, query, &value);
  }
  return 0;
}
