#include "waypoints/record_output.h"

#include <algorithm>
#include <cstring>

namespace vm {

namespace {

// The most one stream call is given: its count is an int32.
constexpr size_t kLargestWrite = 0x40000000;
constexpr int32_t kStatusTextTooLong = 0x1001F;

}  // namespace

RecordOutput::RecordOutput(CStream* stream, ErrorStatus status)
    : stream_(stream), status_(status), buffer_(new uint8_t[kBufferSize]) {
  *status_ = 0;
}

void RecordOutput::Bytes(const void* p, size_t n) {
  if (n == 0) return;
  if (n <= kBufferSize - used_) {
    std::memcpy(buffer_.get() + used_, p, n);
    used_ += n;
    return;
  }
  if (!Flush()) return;
  if (n < kBufferSize) {
    std::memcpy(buffer_.get(), p, n);
    used_ = n;
    return;
  }
  // More than a buffer holds: straight to the stream.
  const auto* bytes = static_cast<const uint8_t*>(p);
  while (n > 0) {
    const size_t piece = std::min(n, kLargestWrite);
    if (!StreamWriteBytes(stream_, bytes, static_cast<int32_t>(piece), status_)) return;
    bytes += piece;
    n -= piece;
  }
}

void RecordOutput::Text8(std::string_view text) {
  const size_t n = std::min<size_t>(text.size(), 255);
  uint8_t* at = Room(1 + n);
  at[0] = static_cast<uint8_t>(n);
  if (n > 0) std::memcpy(at + 1, text.data(), n);
}

void RecordOutput::Text32(std::string_view text) {
  if (text.size() > 0x7FFFFFFF) return Fail(kStatusTextTooLong);
  I32(static_cast<int32_t>(text.size()));
  Bytes(text.data(), text.size());
}

bool RecordOutput::Flush() {
  const size_t n = used_;
  used_ = 0;
  if (!ok()) return false;
  return n == 0 || StreamWriteBytes(stream_, buffer_.get(), static_cast<int32_t>(n), status_);
}

// The fields before the failure reach the stream, as they would have one by one.
void RecordOutput::Fail(int32_t code) {
  if (Flush()) *status_ = code;
}

}  // namespace vm
