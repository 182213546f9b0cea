/*
 * Turns the program's arguments into a CommandLine value without printing or exiting. Two early
 * scans let --help, then --version, win wherever they stand before a "--". A main pass then splits
 * the remaining arguments into options and operands. The first operand picks a verb from kVerbs,
 * whose operand count and names drive the usage message, and the remaining operands fill archive
 * and output. Every failure comes back as a UsageError line that carries its message, rather than
 * as an exception.
 */
#include "a4db_command_line.h"

#include <charconv>
#include <vector>

#include "code_page.h"

namespace a4db {
namespace {

// One command word: the Command it selects, how many operands must follow it, and the operand
// names quoted in the usage error when the count is wrong.
struct Verb {
  std::string_view name;
  Command command;
  size_t operands;
  const char* operandNames;
};

constexpr Verb kVerbs[] = {
    {"list", Command::List, 1, "ARCHIVE"},
    {"extract", Command::Extract, 2, "ARCHIVE DIR"},
    {"gpx", Command::Gpx, 2, "ARCHIVE FILE.gpx"},
};

// A line with only the command set; every other field keeps its default from CommandLine (code
// page 1252, no replace, empty texts).
CommandLine Only(Command command) {
  CommandLine line;
  line.command = command;
  return line;
}

CommandLine Usage(std::string message) {
  CommandLine line = Only(Command::UsageError);
  line.error = std::move(message);
  return line;
}

// Accepts only a whole decimal number that the code page table supports. "1252x" stops from_chars
// short of the end and is refused, and an empty value is refused too. codePage is left untouched
// on any failure.
bool ParseCodePage(std::string_view text, int* codePage) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !conv::IsSupportedCodePage(value))
    return false;
  *codePage = value;
  return true;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  // Help is looked for before anything else, so "a4db list --help" and even "a4db --bogus -h"
  // print help instead of an error. An argument after "--" is an operand and does not count.
  for (const std::string_view a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") return Only(Command::Help);
  }
  // A separate pass, so that --help beats --version whatever their order.
  for (const std::string_view a : args) {
    if (a == "--") break;
    if (a == "--version") return Only(Command::Version);
  }

  CommandLine line;
  std::vector<std::string_view> operands;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // A lone "-" is shorter than two characters and so counts as an operand, as does everything
    // after "--".
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      operands.push_back(a);
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a == "--replace") {
      line.replace = true;
    } else if (a == "--codepage" || a.starts_with("--codepage=")) {
      std::string_view value;
      // Both spellings reach here. "--codepage" has 10 characters, so a longer argument must be
      // "--codepage=N", and its value starts at index 11. Otherwise the value is the next
      // argument, which is consumed even if it begins with a dash.
      if (a.size() > 10) {
        value = a.substr(11);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return Usage("the option --codepage needs a value");
      }
      if (!ParseCodePage(value, &line.codePage))
        return Usage("unknown code page \"" + std::string(value) +
                     "\" (known: 1250 to 1258, 874, 437 and 850)");
    } else {
      return Usage("unknown option \"" + std::string(a) + "\"");
    }
  }

  // Options alone, such as "a4db --replace", leave no operand and end here.
  if (operands.empty()) return Usage("no command given");
  const Verb* verb = nullptr;
  // The verb must match exactly; the names in kVerbs are distinct, so at most one matches.
  for (const Verb& v : kVerbs)
    if (v.name == operands[0]) verb = &v;
  if (verb == nullptr) return Usage("unknown command \"" + std::string(operands[0]) + "\"");
  // The count must be exact: "a4db list A B" is refused with "a4db list takes ARCHIVE".
  if (operands.size() - 1 != verb->operands)
    return Usage(std::string("a4db ") + std::string(verb->name) + " takes " + verb->operandNames);
  // Checked only after the verb is known, so --replace may stand before the command word.
  if (line.replace && verb->command != Command::Extract)
    return Usage("the option --replace belongs to the command extract");
  line.command = verb->command;
  // operands[1] exists because every verb takes at least one operand; output is set only for the
  // two-operand verbs.
  line.archive = std::string(operands[1]);
  if (operands.size() > 2) line.output = std::string(operands[2]);
  return line;
}

std::string UsageText() {
  return "Usage: a4db [--codepage N] list ARCHIVE\n"
         "       a4db [--codepage N] extract [--replace] ARCHIVE DIR\n"
         "       a4db [--codepage N] gpx ARCHIVE FILE.gpx\n"
         "\n"
         "Shows what a backup archive (.a4db) holds and takes its pieces out.\n"
         "\n"
         "Commands:\n"
         "  list      the header, the directory, the waypoint database's counts and\n"
         "            a summary of each track\n"
         "  extract   writes the waypoint database as a database file and every track\n"
         "            file into DIR (made when missing); stored names are cut to their\n"
         "            last part, and an existing file is kept: the new one gets a name\n"
         "            \"name (1).ext\" unless --replace is given\n"
         "  gpx       writes every waypoint, route and track as one GPX 1.1 file;\n"
         "            the file is replaced only when it is complete\n"
         "\n"
         "Options:\n"
         "  --codepage N  Windows code page of the archive's texts (default 1252;\n"
         "                1250 to 1258, 874, 437, 850)\n"
         "  --replace     extract: replace files of the same name in DIR\n"
         "  --help        this text\n"
         "  --version     the program's version\n"
         "\n"
         "Exit status: 0 done; 1 the archive could not be read or the output not\n"
         "written (nothing was written); 2 the command line is wrong; 3 some items\n"
         "could not be read (the rest was written, each failure is named).\n";
}

}  // namespace a4db
