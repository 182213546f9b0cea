// ankrum3-convert: the conversion from a terminal, over the same core as the
// wizard. The exit statuses are those of command_line.h (ExitCode).
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "command_line.h"
#include "conversion_run.h"
#include "gpx_conversion.h"

namespace conv::cli {

struct CliEnvironment {
  LocaleEnvironment locale;
  bool terminal = false;  // the error stream is a terminal: progress as a bar
  // Folder of the default type's pictures and the reader helper; empty: the
  // installed ones.
  std::filesystem::path imagesFolder;
  std::filesystem::path readerHelper;
};

// Runs the program on args (without the program's name); the library must
// not be initialised (the program binds it for its run). Returns the exit
// status.
int RunCli(std::span<const std::string_view> args, const CliEnvironment& environment, std::ostream& out,
           std::ostream& err);

// The report of what a run read and wrote, in the current language.
std::string RunReport(const std::filesystem::path& database, const RunResult& result, bool withTracks);
// The report of what went into a conversion's GPX file, in the current language.
std::string GpxReport(const GpxConversionSink& gpx);

}  // namespace conv::cli
