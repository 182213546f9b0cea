/*
 * Converts UTF-8 text to UTF-16, stores UTF-16 text as little-endian bytes or in a shorter
 * one-byte form behind a 0xFF 0xFE marker, and compares names ignoring ASCII case.
 */
#include "jet_text.h"

#include "core/utf8.h"

namespace jetwrite {

std::optional<std::u16string> Utf16FromUtf8(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const int32_t read = vm::NextUtf8CodePoint(s, i);
    // A negative result from the reader rejects the whole string; no partial text is returned.
    if (read < 0) return std::nullopt;
    auto cp = static_cast<uint32_t>(read);
    // Code points from 0x10000 up become a surrogate pair; e.g. U+1F600 minus 0x10000 is 0xF600,
    // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::vector<uint8_t> Ucs2Bytes(const std::u16string& text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() * 2);
  for (const char16_t c : text) {
    // Low byte first, so 'A' (0x0041) is stored as 0x41 0x00.
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

std::vector<uint8_t> StoredTextBytes(const std::u16string& text, bool allowCompression) {
  // Two marker bytes plus one per character beats two per character only
  // from three characters on; a zero low byte would read as a mode switch.
  bool compressible = allowCompression && text.size() > 2;
  for (const char16_t c : text) {
    if (c > 0xFF || (c & 0xFF) == 0) compressible = false;
  }
  if (!compressible) return Ucs2Bytes(text);
  // The marker, then each character's low byte: "abc" takes 5 bytes here instead of 6.
  std::vector<uint8_t> out{0xFF, 0xFE};
  for (const char16_t c : text) out.push_back(static_cast<uint8_t>(c));
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters fold; every other byte, including those of multi-byte UTF-8, must match
    // exactly.
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace jetwrite
