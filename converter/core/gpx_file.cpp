/*
 * Creates a temporary file beside the target under a random name and writes text into it in full.
 * On Commit it flushes, closes and renames that file over the target. Whenever Commit did not
 * finish, the destructor's Discard removes the temporary file.
 */
#include "gpx_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace conv {
namespace {

constexpr int kCreateAttempts = 100;

std::string RandomSuffix() {
  // There is one generator per thread, seeded once; only the first 8 of the 16 hex digits are
  // kept, so every suffix is 8 characters long.
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return std::string(text, 8);
}

}  // namespace

GpxFileError::GpxFileError(const std::filesystem::path& file, const std::string& what, int error)
    : std::runtime_error(what + " " + file.string() + ": " + std::strerror(error)) {}

GpxFile::GpxFile(std::filesystem::path target) : target_(std::move(target)) {
  // A new name beside the target, so the rename stays on one file system.
  int error = 0;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    temporary_ = target_;
    temporary_ += "." + RandomSuffix() + ".tmp";
    // O_EXCL makes creation fail with EEXIST when the name is taken; only that error leads to
    // another name, up to 100 tries, and any other error stops at once.
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    error = errno;
    if (error != EEXIST) break;
  }
  temporary_.clear();
  throw GpxFileError(target_, "cannot create", error);
}

GpxFile::~GpxFile() { Discard(); }

void GpxFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

void GpxFile::Write(std::string_view text) {
  if (fd_ < 0) throw std::logic_error("GpxFile::Write after Commit");
  while (!text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // A write that returns zero bytes sets no errno, so it is reported as ENOSPC.
    if (n <= 0) throw GpxFileError(target_, "cannot write", n < 0 ? errno : ENOSPC);
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void GpxFile::Commit() {
  if (fd_ < 0) throw std::logic_error("GpxFile::Commit twice");
  if (::fsync(fd_) != 0) throw GpxFileError(target_, "cannot write", errno);
  const int fd = fd_;
  // fd_ is cleared before close, so that after a failing close or rename Discard only unlinks the
  // temporary file and never closes the descriptor a second time.
  fd_ = -1;
  if (::close(fd) != 0) throw GpxFileError(target_, "cannot write", errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0)
    throw GpxFileError(target_, "cannot replace", errno);
  // Clearing the name after the rename keeps the destructor from unlinking the file that now
  // stands at the target.
  temporary_.clear();
}

}  // namespace conv
