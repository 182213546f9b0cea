// CBufferedFileStream: one buffer of B bytes that always starts at a multiple
// of B in the file. The buffer holds validLength_ bytes of the file from
// bufferOffset_ on (the file's own bytes, or newer ones when dirty_); the
// logical size counts bytes not yet written. Reads and writes of whole
// buffers at a buffer boundary go straight between the caller's memory and the
// file: the buffer would only add a copy and a system call per B bytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/files/file_common.h"
#include "core/files/stream_open.h"
#include "vmlib/streams.h"

using namespace vm;
using namespace vm::files;

namespace {

bool NotOpen(ErrorStatus err, int32_t defaultCode, Access kind) {
  sys::SetLastError(sys::kWinInvalidHandle);
  return Fail(err, defaultCode, kind);
}

}  // namespace

// Moves the file pointer to position unless it is known to be there.
bool CBufferedFileStream::SeekHandle(int64_t position, ErrorStatus err) {
  if (position == handlePosition_) {
    *err = 0;
    return true;
  }
  const auto raw = static_cast<uint64_t>(position);
  const bool ok =
      FileSeek(handle_, static_cast<uint32_t>(raw), static_cast<int32_t>(raw >> 32), kFileBegin, err) >= 0;
  handlePosition_ = ok ? position : -1;
  return ok;
}

// Reads count bytes at position into memory; *done gets the bytes read.
bool CBufferedFileStream::ReadAt(int64_t position, void* into, int32_t count, int32_t* done,
                                 ErrorStatus err) {
  *done = 0;
  if (!SeekHandle(position, err)) return false;
  uint32_t n = 0;
  const bool ok = FileRead(handle_, into, static_cast<uint32_t>(count), &n, nullptr, err);
  *done = static_cast<int32_t>(n);
  handlePosition_ = ok ? position + n : -1;
  return ok;
}

// Writes count bytes from memory at position; a short write fails with 0x1000A.
bool CBufferedFileStream::WriteAt(int64_t position, const void* from, int32_t count, ErrorStatus err) {
  if (!SeekHandle(position, err)) return false;
  uint32_t n = 0;
  const bool ok = FileWrite(handle_, from, static_cast<uint32_t>(count), &n, nullptr, err);
  handlePosition_ = ok ? position + n : -1;
  if (!ok) return false;
  if (n != static_cast<uint32_t>(count)) {
    *err = 0x1000A;
    return false;
  }
  return true;
}

CBufferedFileStream::CBufferedFileStream(ErrorStatus err, const Str* path, uint16_t mode,
                                         int32_t bufferSize) {
  Open(err, StrView(path), mode, bufferSize);
}
CBufferedFileStream::CBufferedFileStream(ErrorStatus err, std::string_view path, uint16_t mode,
                                         int32_t bufferSize) {
  Open(err, path, mode, bufferSize);
}

void CBufferedFileStream::Open(ErrorStatus err, std::string_view path, uint16_t mode, int32_t bufferSize) {
  bufferSize_ = bufferSize > 0 ? bufferSize : kStreamBufferSize;
  handle_ = OpenForStream(path, mode, err);
  if (handle_ == kInvalidFileHandle) return;
  writable_ = ModeWrites(mode) ? 1 : 0;
  fileName_ = StrCreate(path.data(), static_cast<int32_t>(path.size()));
  buffer_ = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bufferSize_)));
  if (fileName_ == nullptr || buffer_ == nullptr) {
    *err = 0x6;
  } else {
    logicalSize_ = FileSeek(handle_, 0, 0, kFileEnd, err);
    handlePosition_ = logicalSize_;
  }
  if (*err != 0) {
    std::free(buffer_);
    buffer_ = nullptr;
    sys::CloseFile(handle_);
    handle_ = kInvalidFileHandle;
    StrDelete(fileName_);
    fileName_ = nullptr;
    logicalSize_ = 0;
  }
}

CBufferedFileStream::~CBufferedFileStream() {
  int32_t ignored = 0;
  Release(&ignored);
  if (deleteOnDestroy_ && fileName_ != nullptr) sys::DeleteRegularFile(PathOf(fileName_));
  StrDelete(fileName_);
}

// Writes a dirty buffer, flushes, frees the buffer and closes the handle,
// going on after a failure so that nothing is left open; err gets the first
// failure. The name stays.
bool CBufferedFileStream::Release(ErrorStatus err) {
  *err = 0;
  if (handle_ == kInvalidFileHandle) return true;
  int32_t step = 0;
  if (dirty_ && !WriteBuffer(&step)) *err = step;
  if (writable_ && !FileFlushBuffers(handle_, &step) && *err == 0) *err = step;
  std::free(buffer_);
  buffer_ = nullptr;
  if (!FileClose(handle_, &step) && *err == 0) *err = step;
  handle_ = kInvalidFileHandle;
  validLength_ = 0;
  innerPosition_ = 0;
  dirty_ = 0;
  return *err == 0;
}

bool CBufferedFileStream::Close(ErrorStatus err) {
  // After a failure the name stays, so that a delete-on-destroy file whose
  // last bytes never reached the disk is still removed.
  if (!Release(err)) return false;
  StrDelete(fileName_);
  fileName_ = nullptr;
  return true;
}

int64_t CBufferedFileStream::GetPosition() { return bufferOffset_ + innerPosition_; }
int64_t CBufferedFileStream::GetSize() { return logicalSize_; }

bool CBufferedFileStream::WriteBuffer(ErrorStatus err) {
  if (!WriteAt(bufferOffset_, buffer_, validLength_, err)) return false;
  dirty_ = 0;
  return true;
}

bool CBufferedFileStream::FillBuffer(ErrorStatus err) {
  const auto want = static_cast<int32_t>(std::min<int64_t>(bufferSize_, logicalSize_ - bufferOffset_));
  int32_t done = 0;
  const bool ok = ReadAt(bufferOffset_, buffer_, want, &done, err);
  validLength_ = done;
  if (!ok) return false;
  if (done != want) {
    *err = 0x10008;
    return false;
  }
  return true;
}

// Moves on to the next buffer once this one is used up to its end, writing
// it first when dirty.
bool CBufferedFileStream::LeaveFullBuffer(ErrorStatus err) {
  if (innerPosition_ != bufferSize_) return true;
  if (dirty_ && !WriteBuffer(err)) return false;
  bufferOffset_ += bufferSize_;
  innerPosition_ = 0;
  validLength_ = 0;
  dirty_ = 0;
  return true;
}

// The bytes a read or write of count bytes can move straight to or from the
// file: whole buffers, from a buffer boundary with nothing buffered beyond it
// (the end of a used-up buffer or the start of an empty one), except the
// buffer that holds the last byte. That one goes through the buffer, so that
// the stream and the file are left exactly as a buffer-by-buffer transfer
// leaves them (a write of B bytes stays in the buffer until the next byte).
int32_t CBufferedFileStream::DirectBytes(int64_t count) const {
  const bool boundary = innerPosition_ == bufferSize_ || (innerPosition_ == 0 && validLength_ == 0);
  if (!boundary || count <= bufferSize_) return 0;
  return static_cast<int32_t>((std::min<int64_t>(count, INT32_MAX) - 1) / bufferSize_ * bufferSize_);
}

int32_t CBufferedFileStream::ReadableBytes(ErrorStatus err) {
  if (validLength_ > innerPosition_) return validLength_ - innerPosition_;
  if (GetPosition() >= logicalSize_) {
    *err = 0x10009;
    return -1;
  }
  if (validLength_ != 0) {
    if (dirty_ && !WriteBuffer(err)) return -1;
    bufferOffset_ += bufferSize_;
    validLength_ = 0;
    innerPosition_ = 0;
    dirty_ = 0;
  }
  if (!FillBuffer(err)) return -1;
  return validLength_ > innerPosition_ ? validLength_ - innerPosition_ : 0;
}

int32_t CBufferedFileStream::WritableRoom(ErrorStatus err) {
  if (innerPosition_ == bufferSize_) {
    if (dirty_ && !WriteBuffer(err)) return -1;
    bufferOffset_ += bufferSize_;
    innerPosition_ = 0;
    validLength_ = 0;
    dirty_ = 0;
  }
  // Bytes of the file that this buffer covers must survive a partial write.
  if (validLength_ == 0 && bufferOffset_ < logicalSize_ && !FillBuffer(err)) return -1;
  return bufferSize_ - innerPosition_;
}

// Most reads and writes are a field of a few bytes within the buffer: they
// take one step of the general loops (ReadSteps, WriteSteps) without its calls.
int32_t CBufferedFileStream::Read(void* buffer, int32_t count, ErrorStatus err) {
  *err = 0;
  if (count > 0 && count <= validLength_ - innerPosition_ && handle_ != kInvalidFileHandle) {
    const uint8_t* from = buffer_ + innerPosition_;
    innerPosition_ += count;
    std::memcpy(buffer, from, static_cast<size_t>(count));
    return count;
  }
  return ReadSteps(buffer, count, err);
}

int32_t CBufferedFileStream::Write(const void* buffer, int32_t count, ErrorStatus err) {
  *err = 0;
  // Room in the buffer, and no bytes of the file to read into it first.
  if (count > 0 && count <= bufferSize_ - innerPosition_ &&
      (validLength_ != 0 || bufferOffset_ >= logicalSize_) && writable_ && handle_ != kInvalidFileHandle) {
    uint8_t* to = buffer_ + innerPosition_;
    innerPosition_ += count;
    validLength_ = std::max(validLength_, innerPosition_);
    logicalSize_ = std::max(logicalSize_, bufferOffset_ + innerPosition_);
    dirty_ = 1;
    std::memcpy(to, buffer, static_cast<size_t>(count));
    return count;
  }
  return WriteSteps(buffer, count, err);
}

// Kept out of line, so that the short paths above stay small.
[[gnu::noinline]] int32_t CBufferedFileStream::ReadSteps(void* buffer, int32_t count, ErrorStatus err) {
  if (handle_ == kInvalidFileHandle) {
    NotOpen(err, 0x10008, Access::kRead);
    return 0;
  }
  auto* dst = static_cast<uint8_t*>(buffer);
  int32_t total = 0;
  while (count > 0) {
    // Bytes beyond the end are left to the buffered read, which reports them.
    if (const int32_t direct = DirectBytes(std::min<int64_t>(count, logicalSize_ - GetPosition()))) {
      if (!LeaveFullBuffer(err)) break;
      int32_t done = 0;
      const bool ok = ReadAt(bufferOffset_, dst + total, direct, &done, err);
      // Whole buffers read count; a last part lies in the buffer, as a
      // buffered read that came up short would leave it.
      const int32_t whole = done / bufferSize_ * bufferSize_;
      bufferOffset_ += whole;
      total += whole;
      count -= whole;
      if (ok && done == direct) continue;
      validLength_ = done - whole;
      std::memcpy(buffer_, dst + total, static_cast<size_t>(validLength_));
      if (ok) *err = 0x10008;
      break;
    }
    const int32_t available = ReadableBytes(err);
    if (available <= 0) break;
    const int32_t n = std::min(count, available);
    std::memcpy(dst + total, buffer_ + innerPosition_, static_cast<size_t>(n));
    innerPosition_ += n;
    total += n;
    count -= n;
  }
  return total;
}

[[gnu::noinline]] int32_t CBufferedFileStream::WriteSteps(const void* buffer, int32_t count,
                                                          ErrorStatus err) {
  if (handle_ == kInvalidFileHandle) {
    NotOpen(err, 0x1000A, Access::kWrite);
    return 0;
  }
  // Refused at once: bytes buffered here could never reach the file.
  if (!writable_ && count > 0) {
    sys::SetLastError(sys::kWinAccessDenied);
    Fail(err, 0x1000A, Access::kWrite);
    return 0;
  }
  const auto* src = static_cast<const uint8_t*>(buffer);
  int32_t total = 0;
  while (count > 0) {
    if (const int32_t direct = DirectBytes(count)) {
      if (!LeaveFullBuffer(err)) break;
      if (WriteAt(bufferOffset_, src + total, direct, err)) {
        bufferOffset_ += direct;
        logicalSize_ = std::max(logicalSize_, bufferOffset_);
        total += direct;
        count -= direct;
        continue;
      }
      // As a buffered write that cannot reach the file: the first buffer's
      // bytes wait in the buffer, so that Close reports them lost too.
      const int32_t code = *err;
      std::memcpy(buffer_, src + total, static_cast<size_t>(bufferSize_));
      innerPosition_ = validLength_ = bufferSize_;
      logicalSize_ = std::max(logicalSize_, GetPosition());
      dirty_ = 1;
      total += bufferSize_;
      *err = code;
      break;
    }
    const int32_t room = WritableRoom(err);
    if (room < 0) break;
    const int32_t n = std::min(count, room);
    std::memcpy(buffer_ + innerPosition_, src + total, static_cast<size_t>(n));
    innerPosition_ += n;
    validLength_ = std::max(validLength_, innerPosition_);
    logicalSize_ = std::max(logicalSize_, GetPosition());
    dirty_ = 1;
    total += n;
    count -= n;
  }
  return total;
}

int64_t CBufferedFileStream::Seek(const int64_t* offset, int32_t origin, ErrorStatus err) {
  *err = 0;
  if (handle_ == kInvalidFileHandle) {
    NotOpen(err, 0x1000C, Access::kNeither);
    return -1;
  }
  int64_t base;
  switch (origin) {
    case kSeekFromStart:
      base = 0;
      break;
    case kSeekFromCurrent:
      base = GetPosition();
      break;
    case kSeekFromEnd:
      base = logicalSize_;
      break;
    default:
      *err = 0x1000C;
      return -1;
  }
  int64_t target;
  if (__builtin_add_overflow(base, *offset, &target) || target < 0 || target > logicalSize_) {
    *err = 0x1000C;
    return -1;
  }
  const int64_t newOffset = target - target % bufferSize_;
  if (newOffset != bufferOffset_) {
    if (dirty_ && !WriteBuffer(err)) return -1;
    bufferOffset_ = newOffset;
    validLength_ = 0;
    dirty_ = 0;
  }
  innerPosition_ = static_cast<int32_t>(target - bufferOffset_);
  return target;
}

bool CBufferedFileStream::SetSize(const int64_t* size, ErrorStatus err) {
  *err = 0;
  if (handle_ == kInvalidFileHandle) return NotOpen(err, 0x10012, Access::kWrite);
  const int64_t wanted = *size;
  if (wanted < 0) {
    *err = 0x10012;
    return false;
  }
  if (wanted == logicalSize_) return true;
  if (wanted > logicalSize_) {
    // The buffer covers the old end: the file grows with zero bytes there, so
    // the buffer does too, and later reads and writes stay in place.
    if (validLength_ > 0 && bufferOffset_ + bufferSize_ > logicalSize_) {
      const auto grown = static_cast<int32_t>(std::min<int64_t>(bufferSize_, wanted - bufferOffset_));
      if (grown > validLength_)
        std::memset(buffer_ + validLength_, 0, static_cast<size_t>(grown - validLength_));
      validLength_ = grown;
    }
    logicalSize_ = wanted;
  } else {
    logicalSize_ = wanted;
    if (GetPosition() > wanted && SeekTo(wanted, err) < 0) return false;
    if (bufferOffset_ + validLength_ > wanted) validLength_ = static_cast<int32_t>(wanted - bufferOffset_);
  }
  if (!SeekHandle(wanted, err) || !FileSetEOF(handle_, err)) {
    Fail(err, 0x10012, Access::kWrite);
    return false;
  }
  return true;
}
