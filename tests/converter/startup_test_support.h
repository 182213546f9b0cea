// Helpers of the start-up tests: the library for one test, the temporary
// folder pointed at a fresh folder, and library strings.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "library_binding.h"
#include "support/test_support.h"
#include "vmlib/frame.h"

namespace startup_test {

// $TMPDIR set to a fresh folder while the object lives.
class TempFolderScope {
public:
  TempFolderScope() {
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    setenv("TMPDIR", dir_.str().c_str(), 1);
  }
  ~TempFolderScope() {
    if (saved_)
      setenv("TMPDIR", saved_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  TempFolderScope(const TempFolderScope&) = delete;
  TempFolderScope& operator=(const TempFolderScope&) = delete;
  // The folder with a trailing "/", as the library gives it.
  std::string folder() const { return dir_.str() + "/"; }
  const vmtest::TempDir& dir() const { return dir_; }

private:
  vmtest::TempDir dir_;
  std::optional<std::string> saved_;
};

inline std::string TextOf(const Str* s) {
  return s != nullptr ? std::string(s->text, s->length) : std::string();
}

inline uint32_t ThisThread() { return static_cast<uint32_t>(gettid()); }

}  // namespace startup_test
