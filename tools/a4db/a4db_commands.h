// The commands of a4db. Each writes its report to out and its failures
// (each naming the file and the reason) to err, and answers the exit status
// (a4db_command_line.h).
#pragma once

#include <ostream>
#include <string>

#include "a4db_command_line.h"

namespace a4db {

// "creator" of the GPX files a4db writes.
std::string ProgramName();

// Runs the command of line; the library must be initialised.
int RunCommand(const CommandLine& line, std::ostream& out, std::ostream& err);

int RunList(const CommandLine& line, std::ostream& out, std::ostream& err);
int RunExtract(const CommandLine& line, std::ostream& out, std::ostream& err);
int RunGpx(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace a4db
