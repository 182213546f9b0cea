/*
 * Holds helpers the fuzz targets share: a one-time library start-up with its shutdown registered
 * at exit, a trace switched on by the environment, and scratch files and folders named after the
 * process ID and removed by their destructors. OwnedStr wraps a library string created from text
 * and deletes it on destruction.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vmfuzz {

void EnsureLibrary() {
  // A function-local static runs its initialiser once and thread-safely, however many targets or
  // inputs call this.
  static const bool initialised = [] {
    VmLibInitialize("vmlib.dll");
    std::atexit(VmLibFinalize);
    return true;
  }();
  (void)initialised;
}

void Trace(const char* what, int64_t value, int32_t status) {
  // The environment is read once; setting the variable later in the run has no effect.
  static const bool enabled = std::getenv("VMFUZZ_TRACE") != nullptr;
  if (enabled) std::fprintf(stderr, "%s %lld status 0x%X\n", what, static_cast<long long>(value), status);
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  // Empty input skips the write but still leaves the file, created and truncated to zero bytes.
  if (size != 0) f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!f) {
    std::fprintf(stderr, "cannot write the scratch file %s\n", path.c_str());
    std::abort();
  }
}

namespace {
// One name per process: parallel fuzzing jobs never share it.
std::string ScratchPath(const std::string& suffix) {
  return (std::filesystem::temp_directory_path() / ("vmfuzz-" + std::to_string(getpid()) + suffix)).string();
}
}  // namespace

ScratchFile::ScratchFile(const uint8_t* data, size_t size, const std::string& extension)
    : path_(ScratchPath(extension)) {
  WriteBytes(path_, data, size);
}

ScratchFile::~ScratchFile() { std::remove(path_.c_str()); }

ScratchFolder::ScratchFolder(const std::string& name) : path_(ScratchPath("-" + name)) {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  // After the removal above, a false result means nothing was made, and the target cannot run
  // without the folder.
  if (!std::filesystem::create_directories(path_, ec)) {
    std::fprintf(stderr, "cannot make the scratch folder %s\n", path_.c_str());
    std::abort();
  }
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

OwnedStr::OwnedStr(const std::string& text)
    : str_(StrCreate(text.data(), static_cast<int32_t>(text.size()))) {}

}  // namespace vmfuzz
