/*
 * Reduces stored and given names to bare file names, refuses names a restore cannot use, and
 * builds the paths restored files get. UniqueNames::PathFor joins folder and bare name and, when
 * that file exists, numbers it from the SplitExtension parts, remembering per plain path the first
 * number left to test.
 */
#include "nav/backup_names.h"

#include "platform/posix_files.h"

namespace vm::backup {

std::string_view BareFileName(std::string_view name) {
  // Any of the three separators counts, so "C:\\docs\\a.txt" and "dir/a.txt" both give "a.txt",
  // and a name ending in a separator gives an empty name.
  const size_t cut = name.find_last_of("/\\:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool IsRestorableName(std::string_view bareName) {
  // A NUL would end the name early on its way to the file system: every
  // number tried for a unique name would name the same file.
  return !bareName.empty() && bareName != "." && bareName != ".." &&
         bareName.find('\0') == std::string_view::npos;
}

std::string_view FolderOf(std::string_view path) {
  const size_t cut = path.rfind('/');
  return cut == std::string_view::npos ? std::string_view{} : path.substr(0, cut + 1);
}

void SplitExtension(std::string_view bareName, std::string_view* stem, std::string_view* extension) {
  // The last dot splits, so "a.tar.gz" gives "a.tar" and ".gz", and ".hidden" gives an empty stem
  // and ".hidden".
  const size_t dot = bareName.rfind('.');
  if (dot == std::string_view::npos) {
    *stem = bareName;
    *extension = {};
  } else {
    *stem = bareName.substr(0, dot);
    *extension = bareName.substr(dot);
  }
}

std::string WithSeparator(std::string_view folder) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  return out;
}

std::string UniqueNames::PathFor(std::string_view folder, std::string_view bareName) {
  std::string plain = std::string(folder) + std::string(bareName);
  if (!sys::IsFile(plain)) return plain;
  std::string_view stem, extension;
  SplitExtension(bareName, &stem, &extension);
  const std::string base = std::string(folder) + std::string(stem) + " (";
  // A path seen for the first time gets 0 in the map and the loop starts at 1; n is a reference,
  // so the number returned stays stored and the next call for that path tests it again first.
  uint64_t& n = firstFree_[plain];
  for (n = n == 0 ? 1 : n;; ++n) {
    std::string candidate = base + std::to_string(n) + ")" + std::string(extension);
    if (!sys::IsFile(candidate)) return candidate;
  }
}

}  // namespace vm::backup
