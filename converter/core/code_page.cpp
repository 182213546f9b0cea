/*
 * Converts between UTF-8 and single-byte code pages through per-page tables that are built on
 * first use and cached for the life of the process. TableFor hands out references that stay valid
 * because the map owns each table through unique_ptr. It falls back to 1252 for unsupported pages,
 * and also when iconv builds nothing. Encoding maps each code point to its byte or '?', and
 * decoding maps each byte to its character or U+FFFD.
 */
#include "code_page.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace conv {
namespace {

constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Code point to byte for one code page, built once through iconv (1252 from
// its own table, so the default never depends on the system's converters).
class CodePageTable {
public:
  explicit CodePageTable(int codePage) {
    if (codePage == 1252) {
      for (int b = 0; b < 256; ++b) {
        // Bytes 0x80 to 0x9F take their characters from kCp1252High; every other byte maps to the
        // code point of the same value.
        const char16_t cp = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
        // emplace keeps the first byte when two bytes decode to the same character, so encoding
        // picks the lower byte. The iconv loop below behaves the same way.
        map_.emplace(cp, static_cast<unsigned char>(b));
        toUnicode_[b] = cp;
      }
      return;
    }
    // 437 and 850 are passed to iconv as CP names and the other supported pages as WINDOWS names;
    // 1252 was handled above.
    const std::string name = codePage == 437 || codePage == 850 ? "CP" + std::to_string(codePage)
                                                                : "WINDOWS-" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    // When iconv does not know the page, the table stays empty and TableFor replaces it with 1252.
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int b = 0; b < 256; ++b) {
      char in = static_cast<char>(b);
      unsigned char out[4];
      char* inp = &in;
      char* outp = reinterpret_cast<char*>(out);
      size_t inLeft = 1, outLeft = 4;
      // A byte counts as defined only when it converts to exactly one four-byte UTF-32 unit.
      // Rejected bytes stay -1 and are absent from map_.
      if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && outLeft == 0) {
        const uint32_t cp = out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
        map_.emplace(cp, static_cast<unsigned char>(b));
        toUnicode_[b] = static_cast<int32_t>(cp);
      }
      // Resets the conversion state, so a failed byte cannot affect the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
  }
  bool empty() const { return map_.empty(); }
  int Find(uint32_t cp) const {
    const auto it = map_.find(cp);
    return it == map_.end() ? -1 : it->second;
  }
  // The character of a byte, -1 when the code page leaves it undefined.
  int32_t Decode(unsigned char byte) const { return toUnicode_[byte]; }

private:
  std::unordered_map<uint32_t, unsigned char> map_;
  std::array<int32_t, 256> toUnicode_ = MakeUndefined();

  static std::array<int32_t, 256> MakeUndefined() {
    std::array<int32_t, 256> a;
    a.fill(-1);
    return a;
  }
};

const CodePageTable& TableFor(int codePage) {
  static std::mutex mutex;
  static std::unordered_map<int, std::unique_ptr<CodePageTable>> tables;
  std::lock_guard<std::mutex> lock(mutex);
  // Remapping before the lookup makes every unsupported page share the single 1252 entry.
  if (!IsSupportedCodePage(codePage)) codePage = 1252;
  auto& slot = tables[codePage];
  if (!slot) {
    slot = std::make_unique<CodePageTable>(codePage);
    if (slot->empty()) slot = std::make_unique<CodePageTable>(1252);
  }
  return *slot;
}

}  // namespace

bool IsSupportedCodePage(int codePage) {
  return (codePage >= 1250 && codePage <= 1258) || codePage == 874 || codePage == 437 || codePage == 850;
}

std::string Utf8ToCodePage(std::string_view utf8, int codePage) {
  const CodePageTable& table = TableFor(codePage);
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const int32_t cp = NextUtf8CodePoint(utf8, i);
    // Malformed UTF-8 and characters the page lacks both become '?', so one byte is written per
    // decoded code point.
    const int b = cp < 0 ? -1 : table.Find(static_cast<uint32_t>(cp));
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

std::string CodePageToUtf8(std::string_view bytes, int codePage) {
  constexpr uint32_t kReplacement = 0xFFFD;
  const CodePageTable& table = TableFor(codePage);
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const int32_t cp = table.Decode(static_cast<unsigned char>(c));
    // Undefined bytes become U+FFFD, which takes three UTF-8 bytes, so the output can outgrow the
    // reserved size.
    AppendUtf8(out, cp < 0 ? kReplacement : static_cast<uint32_t>(cp));
  }
  return out;
}

}  // namespace conv
