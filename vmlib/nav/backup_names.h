// Names of files inside the archive and on restore.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vm::backup {

// The part of a stored or given file name after its last "/", "\" or ":", so
// names written on either system read alike and none climbs out of a folder.
std::string_view BareFileName(std::string_view name);
// False for the names a restore must refuse: empty, "." and "..", and names
// holding a NUL.
bool IsRestorableName(std::string_view bareName);
// The folder of a local path: up to and including its last "/" (empty when
// it has none).
std::string_view FolderOf(std::string_view path);
// A bare name split at its last ".": the stem and the extension with its dot.
void SplitExtension(std::string_view bareName, std::string_view* stem, std::string_view* extension);
// A folder with a trailing "/" (an empty folder stays empty).
std::string WithSeparator(std::string_view folder);

// The paths that the files of one restore get: folder + bare name, or when a
// file of that name exists, "stem (n).ext" with the lowest free n from 1, as
// _FileGetUniqueName gives. Nothing is deleted during a restore, so numbers
// found taken stay taken and are not tested again: an archive of thousands
// of files of one name restores in linear time, not quadratic.
class UniqueNames {
public:
  // folder ends with "/".
  std::string PathFor(std::string_view folder, std::string_view bareName);

private:
  std::unordered_map<std::string, uint64_t> firstFree_;  // by the plain path
};

}  // namespace vm::backup
