// Byte builders of the executables the version reader takes: a minimal PE
// image with a version resource and a minimal ELF file with one payload
// section, for the tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/le_bytes.h"

namespace exetest {

using vmtest::Bytes;
using vmtest::Put16;
using vmtest::Put32;

inline void Set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Pad4(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}

// A minimal PE image: headers, one ".rsrc" section at RVA 0x1000 holding a
// resource tree type 16 / name 1 / language 0x413 that leads to block.
inline Bytes PeImage(const Bytes& block, bool plus, bool withResourceDirectory = true) {
  Bytes b(0x40, 0);
  b[0] = 'M', b[1] = 'Z';
  Set32(b, 0x3C, 0x40);
  for (const uint8_t c : {'P', 'E', '\0', '\0'}) b.push_back(c);
  const uint16_t optionalSize = plus ? 240 : 224;
  Put16(b, plus ? 0x8664 : 0x14C);
  Put16(b, 1);  // sections
  Put32(b, 0), Put32(b, 0), Put32(b, 0);
  Put16(b, optionalSize);
  Put16(b, 0x2102);
  const size_t optional = b.size();
  b.resize(optional + optionalSize, 0);
  b[optional] = 0x0B, b[optional + 1] = plus ? 0x02 : 0x01;
  const size_t countAt = optional + (plus ? 108 : 92), dirs = optional + (plus ? 112 : 96);
  Set32(b, countAt, 16);

  Bytes rsrc;
  auto directory = [&rsrc](std::vector<std::pair<uint32_t, uint32_t>> entries) {
    Put32(rsrc, 0), Put32(rsrc, 0), Put32(rsrc, 0);
    Put16(rsrc, 0);
    Put16(rsrc, static_cast<uint32_t>(entries.size()));
    for (auto [id, offset] : entries) Put32(rsrc, id), Put32(rsrc, offset);
  };
  // Offsets from the root: a directory takes 16 bytes and 8 per entry.
  directory({{3, 0x80000000u | 0x20}, {16, 0x80000000u | 0x38}});  // 0x00: icons, then versions
  directory({{1, 0x80000000u | 0x68}});                            // 0x20: icons, never followed
  directory({{1, 0x80000000u | 0x50}});                            // 0x38: version names
  directory({{0x413, 0x78}});                                      // 0x50: languages
  directory({});                                                   // 0x68
  // 0x78: the data entry; the block follows at 0x88.
  Put32(rsrc, 0x1000 + 0x88), Put32(rsrc, static_cast<uint32_t>(block.size())), Put32(rsrc, 0),
      Put32(rsrc, 0);
  rsrc.insert(rsrc.end(), block.begin(), block.end());

  if (withResourceDirectory)
    Set32(b, dirs + 16, 0x1000), Set32(b, dirs + 20, static_cast<uint32_t>(rsrc.size()));
  const size_t section = b.size();
  b.resize(section + 40, 0);
  std::memcpy(&b[section], ".rsrc", 5);
  Set32(b, section + 8, static_cast<uint32_t>(rsrc.size()));
  Set32(b, section + 12, 0x1000);
  Set32(b, section + 16, static_cast<uint32_t>((rsrc.size() + 0x1FF) & ~0x1FFu));
  Set32(b, section + 20, 0x200);
  b.resize(0x200, 0);
  b.insert(b.end(), rsrc.begin(), rsrc.end());
  b.resize(0x200 + ((rsrc.size() + 0x1FF) & ~0x1FFu), 0);
  return b;
}

// A minimal ELF file: header, a payload section, the section-name table and
// the section headers, in either class and byte order.
inline Bytes ElfImage(bool is64, bool big, uint32_t payloadType, const Bytes& payload) {
  auto put = [big](Bytes& b, uint64_t v, int size) {
    for (int i = 0; i < size; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * (big ? size - 1 - i : i))));
  };
  const int word = is64 ? 8 : 4;
  const size_t headerSize = is64 ? 64 : 52;
  const std::string names = std::string("\0.vmversion\0.shstrtab\0", 22);
  const size_t payloadAt = headerSize, namesAt = payloadAt + payload.size();
  const size_t tableAt = (namesAt + names.size() + 7) & ~size_t{7};
  const size_t entry = is64 ? 64 : 40;

  Bytes b = {0x7F, 'E', 'L', 'F', static_cast<uint8_t>(is64 ? 2 : 1), static_cast<uint8_t>(big ? 2 : 1), 1};
  b.resize(16, 0);
  put(b, 2, 2), put(b, 62, 2), put(b, 1, 4);
  put(b, 0, word), put(b, 0, word), put(b, tableAt, word);
  put(b, 0, 4), put(b, headerSize, 2), put(b, 0, 2), put(b, 0, 2);
  put(b, entry, 2), put(b, 3, 2), put(b, 2, 2);
  b.insert(b.end(), payload.begin(), payload.end());
  b.insert(b.end(), names.begin(), names.end());
  b.resize(tableAt, 0);
  auto section = [&](uint32_t name, uint32_t type, uint64_t offset, uint64_t size) {
    const size_t start = b.size();
    put(b, name, 4), put(b, type, 4), put(b, 0, word), put(b, 0, word);
    put(b, offset, word), put(b, size, word);
    b.resize(start + entry, 0);
  };
  section(0, 0, 0, 0);
  section(1, payloadType, payloadAt, payload.size());
  section(12, 3, namesAt, names.size());
  return b;
}

}  // namespace exetest
