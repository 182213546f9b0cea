/*
 * Turns library statuses into LibraryError and makes the Str values passed to library calls, with
 * lengths checked before the library sees them.
 */
#include "library_status.h"

#include <cstdint>
#include <new>

#include "vmlib/errors.h"

namespace conv {

LibraryError::LibraryError(int32_t status) : std::runtime_error(ErrorToStr(status)), status_(status) {}

LibraryError::LibraryError(int32_t status, const std::string& message)
    : std::runtime_error(message), status_(status) {}

void CheckStatus(int32_t status) {
  if (status != 0) throw LibraryError(status);
}

namespace {

int32_t StrLength(std::string_view text) {
  // Str lengths are int32_t, so a longer text throws rather than wrapping when cast.
  if (text.size() > static_cast<size_t>(INT32_MAX)) throw std::length_error("conv::OwnedStr: text too long");
  return static_cast<int32_t>(text.size());
}

}  // namespace

OwnedStr::OwnedStr(std::string_view text) : str_(StrCreate(text.data(), StrLength(text))) {
  if (str_ == nullptr) throw std::bad_alloc();
}

}  // namespace conv
