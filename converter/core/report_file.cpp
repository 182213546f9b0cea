/*
 * Writes and reads the report file as one little-endian int32 followed by five length-prefixed
 * strings, always in the same order. Writing goes straight to a descriptor through WriteAll, which
 * retries short writes and EINTR. Reading goes through Reader, which tracks its own position with
 * pread and checks every count against the bytes left of the size taken at open. FileDescriptor
 * closes the descriptor on every way out, and each failure throws EReportFileError with one of the
 * fixed texts or a text naming the file.
 */
#include "report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace conv {
namespace {

constexpr const char* kWriteLongintFailed = "StreamWriteLongint: Cannot write to stream.";
constexpr const char* kWriteStrFailed = "StreamWriteStr: Cannot write to stream.";
constexpr const char* kReadLongintBeyondEnd = "StreamReadLongint: Read beyond end of stream.";
constexpr const char* kReadStrBeyondEnd = "StreamReadStr: Read beyond end of stream.";
constexpr const char* kReadStrTooLong =
    "StreamReadStr: Length of string exceeds amount of bytes that are left in the stream.";
constexpr const char* kReadStrNegative = "StreamReadStr: Negative string length.";

[[noreturn]] void ThrowFileError(const char* what, const std::string& path, int error) {
  // For example: Cannot open the report file "/tmp/rtl1a2b.tmp": No such file or directory.
  throw EReportFileError(std::string(what) + " \"" + path + "\": " + std::strerror(error));
}

// Closes the descriptor on every path out.
class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, so that a late write error is seen; false with errno set.
  bool Close() {
    const int fd = fd_;
    // fd_ is cleared before close, so the destructor never closes the number a second time,
    // whatever close returns.
    fd_ = -1;
    return close(fd) == 0;
  }

private:
  int fd_;
};

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    // EINTR is retried; a zero-byte write counts as failure, so the loop cannot spin forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteInt32(int fd, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  // Least significant byte first: 0x01020304 is written as 04 03 02 01.
  const unsigned char bytes[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                  static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
  return WriteAll(fd, bytes, sizeof bytes);
}

void WriteLongint(int fd, int32_t value) {
  if (!WriteInt32(fd, value)) throw EReportFileError(kWriteLongintFailed);
}

void WriteStr(int fd, const std::string& text) {
  // A string longer than INT32_MAX bytes cannot be counted in the prefix and fails before anything
  // is written.
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
      !WriteInt32(fd, static_cast<int32_t>(text.size())) || !WriteAll(fd, text.data(), text.size()))
    throw EReportFileError(kWriteStrFailed);
}

// Reads the fields in order; every read is checked against the bytes left.
class Reader {
public:
  Reader(int fd, int64_t size) : fd_(fd), size_(size) {}

  int32_t Longint() {
    int32_t value = 0;
    if (!ReadInt32(&value)) throw EReportFileError(kReadLongintBeyondEnd);
    return value;
  }

  std::string Str() {
    int32_t length = 0;
    if (!ReadInt32(&length)) throw EReportFileError(kReadStrBeyondEnd);
    if (length < 0) throw EReportFileError(kReadStrNegative);
    // Checked before allocating: a length of 2,000,000,000 in a 100-byte file throws instead of
    // reserving 2 GB.
    if (length > Left()) throw EReportFileError(kReadStrTooLong);
    std::string text(static_cast<size_t>(length), '\0');
    if (!ReadExactly(text.data(), text.size())) throw EReportFileError(kReadStrBeyondEnd);
    return text;
  }

  int64_t Left() const { return size_ - position_; }

private:
  bool ReadInt32(int32_t* value) {
    unsigned char bytes[4];
    // Fewer than four bytes left ends the read as beyond the end.
    if (Left() < 4 || !ReadExactly(bytes, sizeof bytes)) return false;
    *value =
        static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return true;
  }

  // The size was taken when the file was opened; a file that shrinks under
  // the reader ends early like a short one.
  bool ReadExactly(void* buffer, size_t count) {
    auto* p = static_cast<char*>(buffer);
    while (count > 0) {
      // pread at position_ leaves the descriptor's own offset unused.
      const ssize_t n = pread(fd_, p, count, position_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      count -= static_cast<size_t>(n);
      position_ += n;
    }
    return true;
  }

  int fd_;
  int64_t size_;
  int64_t position_ = 0;
};

}  // namespace

void WriteReportFile(const std::string& path, const ReportFileData& data) {
  // O_TRUNC replaces any earlier content; 0600 keeps the report private to the user.
  FileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (file.get() < 0) ThrowFileError("Cannot open the report file", path, errno);
  WriteLongint(file.get(), data.language);
  WriteStr(file.get(), data.exceptionName);
  WriteStr(file.get(), data.message);
  WriteStr(file.get(), data.logText);
  WriteStr(file.get(), data.errorLogPath);
  WriteStr(file.get(), data.reportAddress);
  // An error reported only by close means the data may be lost, so it counts as a failed write.
  if (!file.Close()) throw EReportFileError(kWriteStrFailed);
}

ReportFileData ReadReportFile(const std::string& path, bool* exact) {
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) ThrowFileError("Cannot open the report file", path, errno);
  struct stat info {};
  if (fstat(file.get(), &info) != 0) ThrowFileError("Cannot read the report file", path, errno);
  // Only a regular file's st_size bounds the bytes; a pipe or device is refused with EINVAL.
  if (!S_ISREG(info.st_mode)) ThrowFileError("Cannot read the report file", path, EINVAL);
  Reader reader(file.get(), info.st_size);
  ReportFileData data;
  data.language = reader.Longint();
  data.exceptionName = reader.Str();
  data.message = reader.Str();
  data.logText = reader.Str();
  data.errorLogPath = reader.Str();
  data.reportAddress = reader.Str();
  // Set to true only when the six fields used the file to its last byte.
  if (exact != nullptr) *exact = reader.Left() == 0;
  return data;
}

}  // namespace conv
