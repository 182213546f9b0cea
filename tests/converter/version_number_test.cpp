// Packed version numbers from file-version texts.
#include "version_number.h"

#include <gtest/gtest.h>

namespace {

// Each part becomes one byte, first part highest: "1.2.3" gives 0x01, 0x02, 0x03 and 0x00 for the
// missing fourth part, so 0x01020300. Blanks before a part, signs and leading zeros are accepted.
TEST(VersionNumber, PacksOneToFourParts) {
  const struct {
    const char* text;
    uint32_t packed;
  } cases[] = {
      {"1.0.1.0", 0x01000100},
      {"1", 0x01000000},
      {"1.2", 0x01020000},
      {"1.2.3", 0x01020300},
      {"255.255.255.255", 0xFFFFFFFF},
      {"0.0.0.0", 0},
      {"  1. 2.\t3.\n4", 0x01020304},  // blanks and controls before a part
      {"+1.-0.007.9", 0x01000709},     // signs and leading zeros
      {"1.0.1.0  ", 0x01000100},       // blanks after the last part
  };
  for (const auto& c : cases) EXPECT_EQ(conv::ParseVersionNumber(c.text), c.packed) << c.text;
}

// Each text throws EInvalidVersionNumber: empty or blank, more than four parts, an empty part, a
// part above 255 or below zero, a blank before a dot, another separator or character, or a
// trailing dot.
TEST(VersionNumber, RefusesWhatIsNotAVersion) {
  for (const char* text : {"", "   ", "1.2.3.4.5", "1..2", "1.", ".1", "256", "1.256", "-1", "1.-2", "1 .2",
                           "1,2", "1.2a", "a", "$10", "+", "1.+", "99999999999999999999", "1.2.3.4."}) {
    try {
      conv::ParseVersionNumber(text);
      ADD_FAILURE() << "accepted \"" << text << "\"";
    } catch (const conv::EInvalidVersionNumber& e) {
      EXPECT_STREQ(e.what(), "SetVersionStr: Invalid version number.");
    }
  }
}

// Hex output keeps eight upper-case digits behind 0x.
TEST(VersionNumber, PrintsDottedAndHex) {
  EXPECT_EQ(conv::VersionNumberToText(0x01000100), "1.0.1.0");
  EXPECT_EQ(conv::VersionNumberToText(0xFFFE0A00), "255.254.10.0");
  EXPECT_EQ(conv::VersionNumberToHex(0x01000100), "0x01000100");
  EXPECT_EQ(conv::VersionNumberToHex(0xABCDEF01), "0xABCDEF01");
}

}  // namespace
