// Writing the records of a waypoint database file: the fields are encoded
// into a memory buffer that goes to the stream whole, so a field costs a few
// stores rather than a stream call.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "vmlib/frame.h"
#include "vmlib/guid.h"
#include "vmlib/streams.h"

namespace vm {

// Fields in the file's little-endian encoding. The first failing write stops
// everything after it and its code stays in the status; the stream has then
// received the buffers before the failing one. Flush hands over what is
// buffered: the bytes reach the stream only through it.
class RecordOutput {
public:
  // A buffer of kBufferSize bytes (allocated here; std::bad_alloc when
  // memory runs out). Sets the status to 0.
  RecordOutput(CStream* stream, ErrorStatus status);
  RecordOutput(const RecordOutput&) = delete;
  RecordOutput& operator=(const RecordOutput&) = delete;

  static constexpr size_t kBufferSize = 0x10000;

  bool ok() const { return *status_ == 0; }
  void U8(uint8_t v) { Little(v); }
  void U16(uint16_t v) { Little(v); }
  void U32(uint32_t v) { Little(v); }
  void I32(int32_t v) { Little(static_cast<uint32_t>(v)); }
  void F32(float v) { Little(std::bit_cast<uint32_t>(v)); }
  void F64(double v) { Little(std::bit_cast<uint64_t>(v)); }
  void Guid(const GUID& g) { std::memcpy(Room(sizeof g), &g, sizeof g); }
  void Bytes(const void* p, size_t n);
  // string8: the length byte and at most 255 bytes of text.
  void Text8(std::string_view text);
  // string32: the int32 length and the text; a text of 2^31 bytes or more
  // fails with 0x1001F.
  void Text32(std::string_view text);
  // Writes the buffered bytes to the stream and empties the buffer (after a
  // failure it only empties it); false once a write failed.
  bool Flush();

private:
  template <class T>
  void Little(T v) {
    uint8_t* at = Room(sizeof v);
    for (size_t i = 0; i < sizeof v; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // n (at most kBufferSize) free bytes at the end of the buffer, counted as
  // used; flushes first when they do not fit. After a failure the buffer is
  // only overwritten, never written out.
  uint8_t* Room(size_t n) {
    if (n > kBufferSize - used_) Flush();
    uint8_t* at = buffer_.get() + used_;
    used_ += n;
    return at;
  }
  void Fail(int32_t code);

  CStream* stream_;
  ErrorStatus status_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t used_ = 0;
};

}  // namespace vm
