// ankrum3-convert: converts an Ankrum Pro 3 database into the backup archive
// Ankrum3.a4db from a terminal. See cli_app.h and the --help text.
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "cli_app.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  conv::cli::CliEnvironment environment;
  environment.locale = conv::CurrentLocaleEnvironment();
  environment.terminal = isatty(STDERR_FILENO) == 1;
  return conv::cli::RunCli(args, environment, std::cout, std::cerr);
}
