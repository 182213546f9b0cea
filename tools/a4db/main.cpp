// a4db: lists a backup archive, takes its pieces out, exports it as GPX.
#include <iostream>
#include <string_view>
#include <vector>

#include "a4db_commands.h"
#include "library_binding.h"
#include "vmlib/languages.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const a4db::CommandLine line = a4db::ParseCommandLine(args);
  try {
    const conv::LibraryBinding library;
    SetCurrentLanguage(kLangEnglish);
    return a4db::RunCommand(line, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "a4db: the library cannot start: " << e.what() << '\n';
    return a4db::kExitFailed;
  }
}
