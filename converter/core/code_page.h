// Conversion between Unicode (UTF-8) and the single-byte Windows code page in
// which the library's data files keep their texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/utf8.h"

namespace conv {

constexpr int kDefaultCodePage = 1252;

using vm::AppendUtf8;
using vm::NextUtf8CodePoint;

// True when codePage is a single-byte Windows code page we can write (1250 to
// 1258, 874, and the DOS pages 437 and 850).
bool IsSupportedCodePage(int codePage);

// The bytes of a UTF-8 text in the code page; a character the code page cannot
// hold, and every malformed UTF-8 sequence, becomes "?". An unsupported code
// page converts as 1252.
std::string Utf8ToCodePage(std::string_view utf8, int codePage = kDefaultCodePage);

// The UTF-8 of text bytes in the code page: every byte becomes one character;
// a byte the code page leaves undefined becomes U+FFFD. An unsupported code
// page converts as 1252, whose five unassigned bytes keep their C1 control
// characters, as Windows reads them.
std::string CodePageToUtf8(std::string_view bytes, int codePage = kDefaultCodePage);

}  // namespace conv
