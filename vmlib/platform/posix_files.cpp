// POSIX under the file calls of the library.
#include "platform/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vm::sys {
namespace {

// Seconds from 1601-01-01 to 1970-01-01, and file-time ticks per second.
constexpr int64_t kEpochDelta = 11644473600LL;
// File times count 100 ns ticks from 1601, so kEpochDelta seconds separate them from Unix time and
// a second is 10^7 ticks.
constexpr int64_t kTicksPerSecond = 10000000LL;

// Shifts Unix seconds to the 1601 epoch and scales them to ticks; nanoseconds below one tick are
// dropped, and instants before 1601 give 0. Example: 150 ns after 1970-01-01 00:00 gives
// 11644473600 * 10^7 + 1 = 116444736000000001.
FileTime FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
  const int64_t s = seconds + kEpochDelta;
  if (s < 0) return 0;
  return static_cast<FileTime>(s) * kTicksPerSecond + static_cast<FileTime>(nanoseconds / 100);
}

// Reverses FileTimeFromUnix: the whole seconds go back to the Unix epoch and the leftover ticks
// times 100 become nanoseconds, so 116444736000000001 becomes tv_sec 0, tv_nsec 100.
struct timespec UnixFromFileTime(FileTime t) {
  struct timespec ts {};
  ts.tv_sec = static_cast<time_t>(static_cast<int64_t>(t / kTicksPerSecond) - kEpochDelta);
  ts.tv_nsec = static_cast<long>((t % kTicksPerSecond) * 100);
  return ts;
}

int Fd(FileHandle handle) { return static_cast<int>(handle); }

// A call on a handle failed: EBADF on a descriptor that is open means the
// handle lacks the access the call needs, which Windows calls access denied.
bool FailHandle(FileHandle handle, int error) {
  // F_GETFD succeeds only on an open descriptor, so EBADF from a closed descriptor or a negative
  // handle still goes through FailErrno.
  if (error == EBADF && handle >= 0 && ::fcntl(Fd(handle), F_GETFD) != -1) {
    SetLastError(kWinAccessDenied);
    return false;
  }
  return FailErrno(error, nullptr);
}

// Only the owner's write bit counts: mode 0466 is read-only here even though group and others may
// write.
bool ReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// The name part of a path, for the hidden attribute.
std::string BaseName(const std::string& path) {
  // Trailing slashes are dropped, but never the first character, so "/a/b/" gives "b" and both "/"
  // and "" give an empty name.
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const size_t slash = path.find_last_of('/', end - 1);
  return path.substr(slash == std::string::npos ? 0 : slash + 1,
                     end - (slash == std::string::npos ? 0 : slash + 1));
}

uint32_t AttributesOf(mode_t mode, const std::string& name) {
  uint32_t a = 0;
  if (S_ISDIR(mode)) a |= kFileAttributeDirectory;
  if (ReadOnlyMode(mode)) a |= kFileAttributeReadOnly;
  // Names starting with a dot are hidden; "." fails the length test and ".." is excluded by name.
  if (name.size() > 1 && name[0] == '.' && name != "..") a |= kFileAttributeHidden;
  // Normal is reported only when no other bit is set.
  return a == 0 ? kFileAttributeNormal : a;
}

void FillInfo(const struct statx& st, const std::string& name, FileInfo* info) {
  const bool dir = S_ISDIR(st.stx_mode);
  info->attributes = AttributesOf(st.stx_mode, name);
  info->size = dir ? 0 : static_cast<int64_t>(st.stx_size);
  // When the file system has no birth time, statx clears STATX_BTIME in the mask and the
  // status-change time stands in for creation.
  const struct statx_timestamp& born = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime;
  info->created = FileTimeFromUnix(born.tv_sec, born.tv_nsec);
  info->accessed = FileTimeFromUnix(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
  info->written = FileTimeFromUnix(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
}

// An access value with neither bit set opens read-only.
int OpenFlags(uint32_t access) {
  const bool r = (access & kFileAccessRead) != 0, w = (access & kFileAccessWrite) != 0;
  if (r && w) return O_RDWR;
  if (w) return O_WRONLY;
  return O_RDONLY;
}

}  // namespace

// The share argument is ignored, and of the attributes only read-only has any effect.
FileHandle OpenFile(const std::string& path, uint32_t access, uint32_t /*share*/, uint32_t disposition,
                    uint32_t attributes) {
  int flags = OpenFlags(access) | O_CLOEXEC;
  const bool writing = (access & kFileAccessWrite) != 0;
  // CreateNew fails when the name exists; CreateAlways truncates or creates; OpenAlways creates
  // only when the file is missing; TruncateExisting needs write access and never creates.
  switch (disposition) {
    case kFileCreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
    case kFileCreateAlways:
      flags |= O_CREAT | O_TRUNC;
      break;
    case kFileOpenExisting:
      break;
    case kFileOpenAlways:
      flags |= O_CREAT;
      break;
    case kFileTruncateExisting:
      if (!writing) {
        SetLastError(kWinInvalidParameter);
        return kInvalidFileHandle;
      }
      flags |= O_TRUNC;
      break;
    default:
      SetLastError(kWinInvalidParameter);
      return kInvalidFileHandle;
  }
  struct stat st {};
  // stat follows links, so this check concerns the file a link points to.
  const bool exists = ::stat(path.c_str(), &st) == 0;
  // Linux lets a privileged user write anything; Windows refuses read-only
  // files and folders to everyone, and the library's callers rely on that.
  if (exists && (S_ISDIR(st.st_mode) ||
                 ((writing || (flags & O_TRUNC)) && S_ISREG(st.st_mode) && ReadOnlyMode(st.st_mode)))) {
    // CreateNew skips this refusal because O_EXCL already makes the open fail on any existing
    // name, and FailErrno then reports that error.
    if (disposition != kFileCreateNew) {
      SetLastError(kWinAccessDenied);
      return kInvalidFileHandle;
    }
  }
  // The mode applies only when open creates the file, and the process umask still reduces it.
  const mode_t mode = (attributes & kFileAttributeReadOnly) ? 0444 : 0666;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    FailErrno(errno, path.c_str());
    return kInvalidFileHandle;
  }
  return fd;
}

bool CloseFile(FileHandle handle) {
  if (handle < 0) {
    SetLastError(kWinInvalidHandle);
    return false;
  }
  // The descriptor is gone even when close reports an error; never retry.
  if (::close(Fd(handle)) != 0 && errno != EINTR) return FailHandle(kInvalidFileHandle, errno);
  return true;
}

// read may return fewer bytes than asked, so the loop continues, asking at most 2^30 bytes per
// call. A return of 0 is the end of the file, so success with *done below count means the file
// ended early.
bool ReadFile(FileHandle handle, void* buffer, uint32_t count, uint32_t* done) {
  uint32_t total = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (total < count) {
    const size_t want = count - total > 0x40000000u ? 0x40000000u : count - total;
    const ssize_t n = ::read(Fd(handle), p + total, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      *done = total;
      return FailHandle(handle, errno);
    }
    if (n == 0) break;
    total += static_cast<uint32_t>(n);
  }
  *done = total;
  return true;
}

// A write that stores nothing and reports no error counts as a full disk; without that test the
// loop would never end.
bool WriteFile(FileHandle handle, const void* buffer, uint32_t count, uint32_t* done) {
  uint32_t total = 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (total < count) {
    const size_t want = count - total > 0x40000000u ? 0x40000000u : count - total;
    const ssize_t n = ::write(Fd(handle), p + total, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      *done = total;
      return FailHandle(handle, errno);
    }
    if (n == 0) {
      *done = total;
      SetLastError(kWinDiskFull);
      return false;
    }
    total += static_cast<uint32_t>(n);
  }
  *done = total;
  return true;
}

bool SeekFile(FileHandle handle, int64_t offset, uint32_t origin, int64_t* newPosition) {
  // Origins 0, 1 and 2 index this table as begin, current and end; larger values are refused
  // before the lookup.
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin > 2) {
    SetLastError(kWinInvalidParameter);
    return false;
  }
  const off_t pos = ::lseek(Fd(handle), static_cast<off_t>(offset), kWhence[origin]);
  if (pos < 0) return FailHandle(handle, errno);
  *newPosition = pos;
  return true;
}

bool SetEndOfFile(FileHandle handle) {
  // The file is cut or extended at the current offset, so callers seek first; extending fills with
  // zero bytes.
  const off_t pos = ::lseek(Fd(handle), 0, SEEK_CUR);
  if (pos < 0) return FailHandle(handle, errno);
  const int flags = ::fcntl(Fd(handle), F_GETFL);
  // A descriptor opened read-only gets access denied at once; if F_GETFL itself fails, ftruncate
  // runs and its error decides.
  if (flags != -1 && (flags & O_ACCMODE) == O_RDONLY) {
    SetLastError(kWinAccessDenied);
    return false;
  }
  int rc;
  do {
    rc = ::ftruncate(Fd(handle), pos);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return FailHandle(handle, errno);
  return true;
}

bool FlushFile(FileHandle handle) {
  if (::fsync(Fd(handle)) == 0) return true;
  // Devices and pipes keep nothing to write back.
  if (errno == EINVAL || errno == EROFS) return true;
  return FailHandle(handle, errno);
}

bool GetFileSize(FileHandle handle, int64_t* size) {
  struct stat st {};
  if (::fstat(Fd(handle), &st) != 0) return FailHandle(handle, errno);
  *size = st.st_size;
  return true;
}

bool GetFileInfo(FileHandle handle, FileInfo* info) {
  struct statx st {};
  if (::statx(Fd(handle), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
    return FailHandle(handle, errno);
  }
  // A handle carries no name, so the file is never marked hidden here.
  FillInfo(st, std::string(), info);
  return true;
}

bool GetFileInfo(const std::string& path, FileInfo* info) {
  struct statx st {};
  // Without AT_SYMLINK_NOFOLLOW, statx follows links; the hidden bit comes from the last part of
  // the path.
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
    return FailErrno(errno, path.c_str());
  }
  FillInfo(st, BaseName(path), info);
  return true;
}

bool SetFileTimes(FileHandle handle, const FileTime* accessed, const FileTime* written) {
  struct timespec times[2];
  // UTIME_OMIT in tv_nsec leaves that time unchanged, and tv_sec is then ignored.
  times[0].tv_sec = times[1].tv_sec = 0;
  times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
  if (accessed != nullptr) times[0] = UnixFromFileTime(*accessed);
  if (written != nullptr) times[1] = UnixFromFileTime(*written);
  if (::futimens(Fd(handle), times) != 0) return FailHandle(handle, errno);
  return true;
}

bool SetFileAttributes(const std::string& path, uint32_t attributes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return FailErrno(errno, path.c_str());
  const mode_t perms = st.st_mode & 07777;
  // Read-only clears write for owner, group and others. Clearing it adds back only owner write, so
  // 0664 becomes 0444 and then 0644. chmod is skipped when nothing changes.
  const mode_t wanted = (attributes & kFileAttributeReadOnly) ? (perms & ~mode_t{0222}) : (perms | S_IWUSR);
  if (wanted != perms && ::chmod(path.c_str(), wanted) != 0) return FailErrno(errno, path.c_str());
  return true;
}

bool DeleteFile(const std::string& path) {
  struct stat st {};
  // lstat judges a link itself, so a link to a folder or to a read-only file is deleted and its
  // target stays.
  if (::lstat(path.c_str(), &st) != 0) return FailErrno(errno, path.c_str());
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && ReadOnlyMode(st.st_mode))) {
    SetLastError(kWinAccessDenied);
    return false;
  }
  if (::unlink(path.c_str()) != 0) return FailErrno(errno, path.c_str());
  return true;
}

bool DeleteRegularFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return FailErrno(errno, path.c_str());
  // Links, devices, folders and other non-regular entries get access denied; unlike DeleteFile,
  // read-only regular files are deleted.
  if (!S_ISREG(st.st_mode)) {
    SetLastError(kWinAccessDenied);
    return false;
  }
  if (::unlink(path.c_str()) != 0) return FailErrno(errno, path.c_str());
  return true;
}

bool MoveFile(const std::string& from, const std::string& to) {
  struct stat st {};
  // A missing source is reported against from; later failures name to.
  if (::lstat(from.c_str(), &st) != 0) return FailErrno(errno, from.c_str());
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL or ENOSYS means the file system or kernel lacks RENAME_NOREPLACE; any other error,
  // EEXIST included, is final.
  if (errno != EINVAL && errno != ENOSYS) return FailErrno(errno, to.c_str());
  // File systems without the no-replace flag: check, then rename.
  if (::lstat(to.c_str(), &st) == 0) {
    SetLastError(kWinAlreadyExists);
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) != 0) return FailErrno(errno, to.c_str());
  return true;
}

bool CreateDirectory(const std::string& path) {
  // The 0777 mode is reduced by the umask; an existing name gives already-exists, not the errno
  // mapping.
  if (::mkdir(path.c_str(), 0777) != 0) {
    if (errno == EEXIST) {
      SetLastError(kWinAlreadyExists);
      return false;
    }
    return FailErrno(errno, path.c_str());
  }
  return true;
}

bool IsSameFile(FileHandle handle, const std::string& path) {
  // stat follows links, so a link to the open file also counts as the same file.
  struct stat a {
  }, b{};
  return ::fstat(Fd(handle), &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

bool HasName(FileHandle handle) {
  struct stat st {};
  // st_nlink drops to 0 once every name has been unlinked while the descriptor keeps the file
  // alive.
  return ::fstat(Fd(handle), &st) == 0 && st.st_nlink > 0;
}

bool IsFile(const std::string& path) {
  struct stat st {};
  // Devices, sockets and the like count as files; links are followed, so a dangling link is
  // neither a file nor a folder.
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ListDirectory(const std::string& path, std::vector<std::string>* names) {
  // An empty path lists the current folder.
  DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
  if (dir == nullptr) {
    // The folder itself is missing: Windows reports the path as not found.
    if (errno == ENOENT || errno == ENOTDIR) {
      SetLastError(kWinPathNotFound);
      return false;
    }
    return FailErrno(errno, path.c_str());
  }
  names->clear();
  // readdir returns null both at the end and on failure, and sets errno only on failure; errno is
  // cleared first and saved before closedir can change it.
  errno = 0;
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Names come in readdir order, unsorted; on a failure, names keeps the entries read before it.
    if (name != "." && name != "..") names->push_back(name);
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) return FailErrno(error, path.c_str());
  return true;
}

bool RealPath(const std::string& path, std::string* out) {
  // With a null buffer, realpath allocates the result with malloc, hence the free after copying;
  // the path must exist.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return FailErrno(errno, path.c_str());
  *out = resolved;
  std::free(resolved);
  return true;
}

std::string TempDirectory() {
  const char* env = std::getenv("TMPDIR");
  // An empty TMPDIR is treated as unset.
  std::string dir = (env != nullptr && *env != '\0') ? env : "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir;
}

bool CreateTempFile(const std::string& folder, const std::string& prefix, std::string* path) {
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  base += prefix;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Start at a number that differs from call to call, then walk all others.
  uint32_t number = static_cast<uint32_t>((now.tv_nsec / 1000) ^ ::getpid()) & 0xFFFF;
  for (uint32_t tries = 0; tries < 0xFFFF; ++tries) {
    // The step maps 0xFFFF to 1 and any other n to n + 1, so 0xFFFF tries visit each of 1..0xFFFF
    // once. Starting at 0x1234, it tries 1235 up to FFFF, then 0001 up to 1234; 0 is never used.
    number = number % 0xFFFF + 1;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", number);
    const std::string candidate = base + digits + ".tmp";
    // O_EXCL makes creation fail on any existing name, so a candidate is never taken twice; the
    // empty file stays for the caller, and only EEXIST moves on.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      *path = candidate;
      return true;
    }
    if (errno != EEXIST) return FailErrno(errno, candidate.c_str());
  }
  SetLastError(kWinFileExists);
  return false;
}

double LocalDayCount(FileTime time) {
  // The time splits into whole Unix seconds and a tick fraction. tm_gmtoff gives the zone's offset
  // at that instant, summer time included. Example: 1970-01-01 00:00 UTC at +3600 gives 3600/86400
  // + 25569 ≈ 25569.0417. A time localtime_r cannot convert gives 0.
  const int64_t seconds = static_cast<int64_t>(time / kTicksPerSecond) - kEpochDelta;
  const double fraction = static_cast<double>(time % kTicksPerSecond) / kTicksPerSecond;
  const time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  if (::localtime_r(&t, &local) == nullptr) return 0;
  const double localSeconds = static_cast<double>(seconds + local.tm_gmtoff) + fraction;
  return localSeconds / 86400.0 + 25569.0;  // 25569: days from 1899-12-30 to 1970-01-01
}

}  // namespace vm::sys
