// The converter's side of the library boundary: statuses become exceptions,
// and what the converter makes for a call is released when the call is done.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vmlib/frame.h"

namespace conv {

// A library status other than 0, as an exception whose message is
// ErrorToStr(status) in the library's current language.
class LibraryError : public std::runtime_error {
public:
  explicit LibraryError(int32_t status);
  // The same status with a message that says what was refused, the
  // library's text included.
  LibraryError(int32_t status, const std::string& message);
  int32_t status() const { return status_; }

private:
  int32_t status_;
};

// Throws LibraryError unless status is 0.
void CheckStatus(int32_t status);

// A Str made for one call and released with StrDelete.
class OwnedStr {
public:
  OwnedStr() : OwnedStr(std::string_view{}) {}
  explicit OwnedStr(std::string_view text);
  ~OwnedStr() { StrDelete(str_); }
  OwnedStr(const OwnedStr&) = delete;
  OwnedStr& operator=(const OwnedStr&) = delete;

  Str* get() const { return str_; }
  operator Str*() const { return str_; }  // NOLINT: passed straight to library calls
  std::string_view view() const { return {str_->text, static_cast<size_t>(str_->length)}; }

private:
  Str* str_;
};

// The text of a library string (empty for null).
inline std::string_view StrText(const Str* s) {
  return s == nullptr || s->text == nullptr ? std::string_view{}
                                            : std::string_view(s->text, static_cast<size_t>(s->length));
}

// A library object the converter made with a factory, deleted with
// ObjectDelete.
struct ObjectDeleter {
  void operator()(CObject* object) const { ObjectDelete(object); }
};
template <class T>
using ObjectPtr = std::unique_ptr<T, ObjectDeleter>;

// Takes a factory's result; throws std::bad_alloc for null (memory ran out).
template <class T>
ObjectPtr<T> Made(T* object) {
  if (object == nullptr) throw std::bad_alloc();
  return ObjectPtr<T>(object);
}

}  // namespace conv
