/*
 * Dispatches a parsed command line to its command. Any std::exception escaping a command becomes
 * exit status 1, with its message on err, while a usage error prints its message and a pointer to
 * the help and yields status 2.
 */
#include "a4db_commands.h"

#include <exception>

#include "archive_view.h"
#include "gpx_file.h"

namespace a4db {

std::string ProgramName() { return std::string("a4db ") + A4DB_VERSION; }

int RunCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
  try {
    switch (line.command) {
      case Command::List:
        return RunList(line, out, err);
      case Command::Extract:
        return RunExtract(line, out, err);
      case Command::Gpx:
        return RunGpx(line, out, err);
      case Command::Help:
        out << UsageText();
        return kExitSuccess;
      case Command::Version:
        out << ProgramName() << '\n';
        return kExitSuccess;
      case Command::UsageError:
        break;
    }
    // Reached only by UsageError, whose error text ParseCommandLine filled in.
    err << "a4db: " << line.error << "\nTry \"a4db --help\".\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    // A4dbError, conv::GpxFileError, and whatever else stops a command
    // before it wrote anything.
    err << "a4db: " << e.what() << '\n';
    return kExitFailed;
  }
}

}  // namespace a4db
