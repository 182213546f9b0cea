// Four-part version numbers packed into one word:
// major * 2^24 + minor * 2^16 + release * 2^8 + build (1.0.1.0 is 0x01000100).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace conv {

// A version text that is not one to four parts of 0 to 255.
class EInvalidVersionNumber : public std::invalid_argument {
public:
  EInvalidVersionNumber();
};

// Packs a version text: one to four decimal parts separated by ".", each 0 to
// 255 with an optional sign; blanks and control characters before a part
// (and after the last one) are skipped; missing parts are 0. Throws
// EInvalidVersionNumber ("SetVersionStr: Invalid version number.") for an
// empty part, a part out of range, anything but "." between parts, or more
// than four parts.
uint32_t ParseVersionNumber(std::string_view text);

// "a.b.c.d" of a packed number.
std::string VersionNumberToText(uint32_t packed);
// "0x01000100": eight hex digits.
std::string VersionNumberToHex(uint32_t packed);

}  // namespace conv
