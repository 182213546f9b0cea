/*
 * Converts four-part version texts to and from a packed 32-bit word, one byte per part, with the
 * first part in the top byte.
 */
#include "version_number.h"

#include <cstdio>

namespace conv {
namespace {

constexpr int kPartCount = 4;
constexpr int kPartMax = 255;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

void SkipBlanks(std::string_view text, size_t* pos) {
  while (*pos < text.size() && IsBlank(text[*pos])) ++*pos;
}

}  // namespace

EInvalidVersionNumber::EInvalidVersionNumber()
    : std::invalid_argument("SetVersionStr: Invalid version number.") {}

uint32_t ParseVersionNumber(std::string_view text) {
  uint32_t packed = 0;
  size_t pos = 0;
  for (int part = 0; part < kPartCount; ++part) {
    SkipBlanks(text, &pos);
    bool negative = false;
    // A sign is accepted only for zero: "-0" passes, while "-1" is refused at the check below.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    const size_t digitsStart = pos;
    int value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
      value = value * 10 + (text[pos] - '0');
      // Stops growing long before it could overflow; anything above is refused anyway.
      if (value > kPartMax) throw EInvalidVersionNumber();
    }
    if (pos == digitsStart || (negative && value != 0)) throw EInvalidVersionNumber();
    // Part 0 lands in bits 24 to 31 and part 3 in bits 0 to 7; "1.0.1" leaves the fourth byte 0
    // and packs to 0x01000100.
    packed |= static_cast<uint32_t>(value) << (8 * (kPartCount - 1 - part));
    const size_t afterPart = pos;
    SkipBlanks(text, &pos);
    if (pos == text.size()) return packed;
    // A blank before the dot is refused ("1 .2"), while blanks after it are skipped at the next
    // part ("1. 2" passes); a trailing dot fails as an empty part.
    if (text[pos] != '.' || pos != afterPart) throw EInvalidVersionNumber();
    ++pos;
  }
  throw EInvalidVersionNumber();  // a fifth part
}

std::string VersionNumberToText(uint32_t packed) {
  return std::to_string(packed >> 24) + "." + std::to_string((packed >> 16) & 0xFF) + "." +
         std::to_string((packed >> 8) & 0xFF) + "." + std::to_string(packed & 0xFF);
}

std::string VersionNumberToHex(uint32_t packed) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(packed));
  return text;
}

}  // namespace conv
