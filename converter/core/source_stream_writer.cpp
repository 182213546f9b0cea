// The writing half of the stream, all that the reader helper links.
#include <algorithm>
#include <cstring>

#include "source_stream.h"

namespace conv {

// The header is the 6-byte magic, the version as 4 little-endian bytes and one Jet byte, 11 bytes
// in all, in the order ParseHeader reads them.
SourceStreamWriter::SourceStreamWriter(uint8_t jetVersion) {
  Put(kSourceStreamMagic, sizeof kSourceStreamMagic);
  const uint8_t v[4] = {kSourceStreamVersion, 0, 0, 0};
  Put(v, 4);
  out_.push_back(static_cast<char>(jetVersion));
}

void SourceStreamWriter::PutName(std::string_view s) {
  // Names longer than 65535 bytes are cut to that length, so the u16 prefix matches the bytes
  // written.
  const size_t n = std::min<size_t>(s.size(), 0xFFFF);
  const uint8_t len[2] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
  Put(len, 2);
  Put(s.data(), n);
}

void SourceStreamWriter::BeginTable(std::string_view name, const std::vector<SourceColumn>& columns) {
  out_.push_back('T');
  PutName(name);
  const uint8_t n[2] = {static_cast<uint8_t>(columns.size()), static_cast<uint8_t>(columns.size() >> 8)};
  Put(n, 2);
  for (const SourceColumn& c : columns) {
    PutName(c.name);
    out_.push_back(static_cast<char>(c.kind));
  }
}

void SourceStreamWriter::Integer(int64_t v) {
  out_.push_back(1);
  uint8_t b[8];
  // Shifting out each byte writes little-endian whatever the host's byte order; -1 gives eight
  // 0xFF bytes.
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
  Put(b, 8);
}

void SourceStreamWriter::Float(double v) {
  out_.push_back(2);
  uint64_t bits;
  // The double's bit pattern is sent unchanged, so NaN and -0 arrive as they were.
  std::memcpy(&bits, &v, 8);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
  Put(b, 8);
}

void SourceStreamWriter::Text(std::string_view v) {
  out_.push_back(5);
  const uint32_t n = static_cast<uint32_t>(v.size());
  const uint8_t b[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                        static_cast<uint8_t>(n >> 24)};
  Put(b, 4);
  Put(v.data(), v.size());
}

// Swapping hands over the buffer without a copy and leaves out_ empty for the next pieces.
std::string SourceStreamWriter::Take() {
  std::string s;
  s.swap(out_);
  return s;
}

}  // namespace conv
