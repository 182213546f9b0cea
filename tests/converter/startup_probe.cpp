// A tiny program that runs the start-up routine as a front end does, so that
// the tests can watch what only a whole process shows: exit statuses, the
// version line, the restart with "-exception" and the end after a report.
//
//   startup_probe [start-up options]     the routine alone; "window" when it lets the program go on
//   startup_probe throw                  an exception nobody catches
//   startup_probe segv                   an access violation
//   startup_probe fail-then-continue     a report that cannot be written, then a second exception
//
// The error dialog of an "-exception" start prints one line:
//   report|<exception>|<message>|<program line>|<executable>|<log?>|<address>|<error log>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "library_binding.h"
#include "startup.h"

namespace {

class PrintedReport : public conv::ErrorReportPresenter {
public:
  void ShowErrorReport(const conv::ErrorDialogData& d) override {
    std::printf("report|%s|%s|%s|%s|%s|%s|%s\n", d.exceptionName.c_str(), d.message.c_str(),
                d.programLine.c_str(), d.executablePath.c_str(), d.ShowsLog() ? "log" : "no log",
                d.reportAddress.c_str(), d.errorLogPath.c_str());
  }
};

class PrintedMessages : public conv::MessagePresenter {
public:
  conv::ModalResult ShowMessage(std::string_view text, conv::MessageType, uint32_t) override {
    std::printf("message|%.*s\n", static_cast<int>(text.size()), text.data());
    return conv::kButtonOK;
  }
};

// Reports an exception the way a front end's top-level catch does.
void ReportCaught(const char* message) {
  try {
    throw std::runtime_error(message);
  } catch (...) {
    conv::ReportCurrentException();
  }
}

}  // namespace

int main(int argc, char** argv) {
  conv::LibraryBinding library;
  PrintedReport dialog;
  PrintedMessages messages;
  conv::StartupSettings settings;
  settings.messages = &messages;
  settings.errorReports = &dialog;
  conv::StartupRoutine startup(settings);
  const auto args = conv::ArgumentsOf(argc, argv);
  if (!startup.Run(args)) return startup.exitCode();
  std::printf("window\n");
  std::fflush(stdout);

  const std::string_view action = args.empty() ? std::string_view() : args[0];
  if (action == "throw") throw std::runtime_error("Probe failure");
  if (action == "segv") {
    volatile int* nowhere = nullptr;
    return *nowhere;
  }
  if (action == "fail-then-continue") {
    // No file may grow: the report file stays empty and its first write fails.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit none = saved;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
    ReportCaught("First failure");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::printf("continued\n");
    std::fflush(stdout);
    // Writing would succeed now, so a second run of the callback would
    // restart and end this instance.
    ReportCaught("Second failure");
    std::printf("still running\n");
  }
  return 0;
}
