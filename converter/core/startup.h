// The start-up routine both front ends run before anything else: the
// program's version, the command-line options that end the process at once,
// the languages, the program information object that ties the converter to
// the library's exception handler, the folders and the error-log path.
//
//   int main(int argc, char** argv) {
//     conv::LibraryBinding library;
//     conv::StartupSettings settings;
//     settings.messages = &box;          // the front end's message box
//     settings.errorReports = &dialog;   // its error dialog
//     conv::StartupRoutine startup(settings);
//     if (!startup.Run(conv::ArgumentsOf(argc, argv))) return startup.exitCode();
//     ... the window or the conversion ...
//   }   // startup goes before library: it unregisters from the handler
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error_report.h"
#include "message_box.h"
#include "prog_info.h"
#include "startup_folders.h"
#include "vmlib/languages.h"

namespace conv {

// Shows the error dialog of an "-exception" start and returns when the user
// has closed it. The current language is already the failing instance's.
class ErrorReportPresenter {
public:
  virtual ~ErrorReportPresenter() = default;
  virtual void ShowErrorReport(const ErrorDialogData& data) = 0;
};

// Exit status when the machine has no high-resolution timer.
inline constexpr int kExitNoHighResTimer = 69;

inline constexpr int32_t kEnglishAndDutch = (1 << (kLangEnglish - 1)) | (1 << (kLangDutch - 1));

struct StartupSettings {
  // Shows "High resolution timer not available."; without one the text goes
  // to standard error.
  MessagePresenter* messages = nullptr;
  // Shows the dialog of an "-exception" start; without one the start only
  // reads and deletes the report file.
  ErrorReportPresenter* errorReports = nullptr;
  int32_t availableLanguages = kEnglishAndDutch;  // bit L - 1 for language L
  int32_t defaultLanguage = kLangDutch;
  // The executable whose version record is read; empty: the running one.
  std::string executablePath;
  // Where "-d"/"-v" print the version (dotted and packed in hex), because an
  // exit status keeps only its low 8 bits. Null: nowhere.
  std::FILE* versionOutput = stdout;
  // Empty: this process's environment.
  EnvironmentLookup environment;
  // Empty: HighResolutionTimerAvailable.
  std::function<bool()> highResolutionTimerAvailable;
  // Passed to TProgInfo (how it restarts the program and ends the process).
  ProgInfoActions progInfoActions;
  // Written into report files: where reports are mailed.
  std::string reportAddress{kErrorReportAddress};
};

// The program's product name and file version, and the version packed.
struct ProgramVersion {
  std::string productName;
  std::string fileVersion;
  uint32_t packed = 0;
};

// The rules for what VersionInfoGetProgNameAndVersion gave: a non-zero
// status throws EProgInitError "File version info is not included in
// application."; an empty product name or file version throws
// EProgInitError naming the entry; a file version that is not a version
// throws EInvalidVersionNumber.
ProgramVersion ProgramVersionFrom(int32_t status, std::string productName, std::string fileVersion);
// Reads the executable's version record and applies those rules.
ProgramVersion ReadProgramVersion(const std::string& executablePath);

// The temporary folder + the product name without surrounding blanks + " " +
// "errorlog.errlog".
std::string ErrorLogPath(std::string_view tempFolder, std::string_view productName);

// Whether the monotonic clock can be read (the performance counter).
bool HighResolutionTimerAvailable();

// The arguments after the program name.
std::vector<std::string_view> ArgumentsOf(int argc, char** argv);

class StartupRoutine {
public:
  explicit StartupRoutine(StartupSettings settings = {});
  ~StartupRoutine();
  StartupRoutine(const StartupRoutine&) = delete;
  StartupRoutine& operator=(const StartupRoutine&) = delete;

  // Runs the routine once with the arguments after the program name. False:
  // end the process with exitCode() and show no window:
  //  - "-d" or "-v" (any case) as first argument: the packed version (also
  //    printed on versionOutput as "1.0.1.0 0x01000100");
  //  - "-exception" [file]: 0; when the file is a regular file its report is
  //    shown (errorReports, in the report's language) and the file deleted
  //    (only when it is exactly one report, so no other file is ever lost);
  //  - no high-resolution timer: kExitNoHighResTimer after the message.
  // Any other first argument is ignored. Throws EProgInitError and
  // EInvalidVersionNumber (step 1), EReportFileError (a "-exception" file
  // that is not a report); what() is the message to show.
  bool Run(std::span<const std::string_view> args);

  int exitCode() const { return exitCode_; }
  const ProgramVersion& version() const { return version_; }
  // "<product name> <a.b.c.d>".
  std::string programLine() const;
  // Filled once the routine got past the command line.
  const ProgramFolders& folders() const { return folders_; }
  const std::string& errorLogPath() const { return errorLogPath_; }
  // Null until the routine got past the command line.
  TProgInfo* progInfo() const { return progInfo_.get(); }

private:
  void ShowReportFile(std::string_view path);

  StartupSettings settings_;
  int exitCode_ = 0;
  ProgramVersion version_;
  ProgramFolders folders_;
  std::string errorLogPath_;
  std::unique_ptr<TProgInfo> progInfo_;
};

}  // namespace conv
