// UTF-8 one code point at a time: the one decoder and encoder of the library,
// the converter and the Jet writer (linked through vm_registry).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vm {

// The code point of the UTF-8 sequence at s[i], moving i past it; -1, moving
// i by one byte, for a malformed sequence (an encoded surrogate, an overlong
// form or a value beyond U+10FFFF included).
int32_t NextUtf8CodePoint(std::string_view s, size_t& i);
// Appends the UTF-8 of a code point (at most U+10FFFF) to out.
void AppendUtf8(std::string& out, uint32_t codePoint);

}  // namespace vm
