// The GPX file on disk, written so that a failure never leaves half a file
// under its name: the text goes into a new file beside the target, which is
// flushed to the disk and renamed over the target only when it is complete.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "gpx_writer.h"

namespace conv {

// A file that cannot be created, written or put in place. The message names
// the file and the system's reason ("cannot write /x/a.gpx: No space left on
// device").
class GpxFileError : public std::runtime_error {
public:
  GpxFileError(const std::filesystem::path& file, const std::string& what, int error);
};

class GpxFile final : public GpxSink {
public:
  // Creates the temporary file ("name.gpx.<random>.tmp" in the target's
  // folder, with the permissions a new file gets). Throws GpxFileError.
  explicit GpxFile(std::filesystem::path target);
  // Removes the temporary file unless Commit succeeded; an existing file at
  // the target stays as it was.
  ~GpxFile() override;
  GpxFile(const GpxFile&) = delete;
  GpxFile& operator=(const GpxFile&) = delete;

  // Throws GpxFileError.
  void Write(std::string_view text) override;
  // Flushes the file to the disk, closes it and renames it to the target
  // (replacing a file there). Throws GpxFileError; the target is then
  // untouched.
  void Commit();

  const std::filesystem::path& target() const { return target_; }

private:
  void Discard();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
};

}  // namespace conv
