// Windows icon files built byte by byte: DIB entries of any depth with their
// AND mask, in an icon directory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "support/le_bytes.h"

namespace vmtest {

using Bgra = std::array<uint8_t, 4>;

// One image; y 0 is the top row, index is used for 8 bits or fewer, colour for more, and masked
// gives each pixel's AND mask bit.
struct Dib {
  uint32_t width, height, bits;
  std::vector<Bgra> palette;                          // for 1 to 8 bits
  std::function<uint32_t(uint32_t, uint32_t)> index;  // palette index, for 1 to 8 bits
  std::function<Bgra(uint32_t, uint32_t)> colour;     // for 24 and 32 bits
  std::function<bool(uint32_t, uint32_t)> masked;     // AND mask bit
};

// Writes a 40-byte info header, the palette as BGR plus a zero byte, the colour rows, then the
// mask rows.
inline Bytes DibBytes(const Dib& d) {
  Bytes b;
  Put32(b, 40);
  Put32(b, d.width);
  // The height is doubled because an icon's image covers the colour rows and the mask rows.
  Put32(b, d.height * 2);
  Put16(b, 1);
  Put16(b, d.bits);
  Put32(b, 0);
  for (int i = 0; i < 3; ++i) Put32(b, 0);
  Put32(b, static_cast<uint32_t>(d.palette.size()));  // colours used
  Put32(b, 0);
  for (const Bgra& c : d.palette) b.insert(b.end(), {c[0], c[1], c[2], 0});
  // Rows are padded to 4 bytes, e.g. width 5 at 4 bits is 20 bits: (20 + 31) / 32 = 1 word, so 4
  // bytes.
  const size_t rowBytes = ((d.width * d.bits + 31) / 32) * 4;
  for (uint32_t y = d.height; y-- > 0;) {  // bottom-up
    Bytes row(rowBytes, 0);
    for (uint32_t x = 0; x < d.width; ++x) {
      if (d.bits <= 8) {
        const uint32_t perByte = 8 / d.bits;
        // The leftmost pixel takes the high bits, e.g. at 4 bits x = 1 shifts by 8 - 4 * 2 = 0,
        // giving the low nibble.
        row[x / perByte] |= static_cast<uint8_t>(d.index(x, y) << (8 - d.bits * (x % perByte + 1)));
      } else {
        const Bgra c = d.colour(x, y);
        // Only the first bits/8 components are copied: B, G, R at 24 bits, with alpha added at 32.
        for (uint32_t k = 0; k < d.bits / 8; ++k) row[x * (d.bits / 8) + k] = c[k];
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  const size_t maskBytes = ((d.width + 31) / 32) * 4;
  for (uint32_t y = d.height; y-- > 0;) {
    Bytes row(maskBytes, 0);
    for (uint32_t x = 0; x < d.width; ++x)
      if (d.masked(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

struct Entry {
  uint32_t width, height, bits;
  Bytes image;
};

// Writes a 6-byte header (reserved 0, type 1, count) and a 16-byte directory entry for each image,
// then the images in order; the first offset points just past the directory.
inline Bytes Ico(const std::vector<Entry>& entries) {
  Bytes b;
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, static_cast<uint32_t>(entries.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(entries.size());
  for (const Entry& e : entries) {
    // The cast turns a width of 256 into 0, which the icon format reads as 256.
    b.push_back(static_cast<uint8_t>(e.width));
    b.push_back(static_cast<uint8_t>(e.height));
    b.push_back(0);
    b.push_back(0);
    Put16(b, 1);
    Put16(b, e.bits);
    Put32(b, static_cast<uint32_t>(e.image.size()));
    Put32(b, offset);
    offset += static_cast<uint32_t>(e.image.size());
  }
  for (const Entry& e : entries) b.insert(b.end(), e.image.begin(), e.image.end());
  return b;
}

}  // namespace vmtest
