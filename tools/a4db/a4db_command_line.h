// The command line of a4db, parsed without touching the process.
//
//   a4db [options] list ARCHIVE
//   a4db [options] extract ARCHIVE DIR
//   a4db [options] gpx ARCHIVE FILE.gpx
//
// Options may stand anywhere; "--" ends them. "--codepage N" (or
// "--codepage=N") names the code page of the archive's texts.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace a4db {

// Exit statuses (the help text lists them too).
enum ExitCode : int {
  kExitSuccess = 0,  // everything was done
  kExitFailed = 1,   // the archive could not be read or the output not written; nothing was written
  kExitUsage = 2,    // the command line is wrong
  kExitPartial = 3,  // some items could not be read; the rest was written and each failure named
};

enum class Command { List, Extract, Gpx, Help, Version, UsageError };

struct CommandLine {
  Command command = Command::UsageError;
  std::string archive;
  std::string output;    // extract: the folder; gpx: the file
  int codePage = 1252;   // --codepage
  bool replace = false;  // extract --replace: files of the same name are replaced
  std::string error;     // UsageError
};

// args without the program name. --help wins over everything, then
// --version.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

// The help text, ending in a line break.
std::string UsageText();

}  // namespace a4db
