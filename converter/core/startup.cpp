/*
 * Turns the executable's version record into a ProgramVersion and drives the start-up sequence
 * that Run performs in a fixed order: the version, the options that end the process at once, the
 * languages, the program information object, the folders and error-log path, and the timer check.
 * The constructor fills every empty setting with its default, so Run can call the environment
 * lookup and the timer check without testing them. Run stores the version, the exit code, the
 * folders, the error-log path and the TProgInfo object in the routine, and the accessors read them
 * from there. ShowReportFile serves the "-exception" start: it reads the report, switches to its
 * language, shows it, and deletes the file only when it was exactly one report.
 */
#include "startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <new>
#include <utility>

#include "report_file.h"
#include "texts.h"
#include "version_number.h"
#include "vmlib/exceptions.h"
#include "vmlib/sysinfo.h"

namespace conv {
namespace {

// Folds only A–Z to a–z and compares byte by byte, so "-V" equals "-v", but any other byte,
// including each byte of a non-ASCII UTF-8 character, must match exactly. Different lengths fail
// before any byte is looked at.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The empty path is rejected before stat is called. stat follows symbolic links, so a link to a
// regular file counts; a folder, a device or a missing path gives false.
bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Strips every byte at or below the space (blanks, tabs, control characters) from both ends. The
// unsigned char cast keeps bytes from 0x80 up, so UTF-8 text is not cut. "  Converter\t" becomes
// "Converter".
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

std::string EmptyEntryMessage(std::string_view entry) {
  return "The entry \"" + std::string(entry) +
         "\" of the application's version info is empty; it must be set.";
}

// Deletes the file when it goes, whatever happened in between.
class FileRemover {
public:
  // An empty path means keep the file, because the destructor then skips unlink. Copying is
  // deleted so that two objects can never unlink the same file.
  explicit FileRemover(std::string path) : path_(std::move(path)) {}
  ~FileRemover() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  FileRemover(const FileRemover&) = delete;
  FileRemover& operator=(const FileRemover&) = delete;

private:
  std::string path_;
};

}  // namespace

// The checks run in this order: the status first, so a missing record is reported even when both
// strings are empty; then the product name; then the file version. ParseVersionNumber runs before
// either string is moved, so if it throws, nothing has been taken from the arguments.
ProgramVersion ProgramVersionFrom(int32_t status, std::string productName, std::string fileVersion) {
  if (status != 0) throw EProgInitError("File version info is not included in application.");
  if (productName.empty()) throw EProgInitError(EmptyEntryMessage("ProductName"));
  if (fileVersion.empty()) throw EProgInitError(EmptyEntryMessage("FileVersion"));
  ProgramVersion version;
  version.packed = ParseVersionNumber(fileVersion);
  version.productName = std::move(productName);
  version.fileVersion = std::move(fileVersion);
  return version;
}

// If any of the three library strings cannot be created, all three are released and std::bad_alloc
// is thrown before the library is called.
ProgramVersion ReadProgramVersion(const std::string& executablePath) {
  Str* path = StrCreate(executablePath.data(), static_cast<int32_t>(executablePath.size()));
  Str* product = StrCreate(nullptr, 0);
  Str* version = StrCreate(nullptr, 0);
  if (path == nullptr || product == nullptr || version == nullptr) {
    StrDelete(path), StrDelete(product), StrDelete(version);
    throw std::bad_alloc();
  }
  int32_t status = 0;
  VersionInfoGetProgNameAndVersion(path, product, version, &status);
  // Both texts are copied into std::string before the library strings are deleted, because their
  // buffers go with StrDelete. The status is judged afterwards by ProgramVersionFrom.
  std::string productText(product->text, static_cast<size_t>(product->length));
  std::string versionText(version->text, static_cast<size_t>(version->length));
  StrDelete(path), StrDelete(product), StrDelete(version);
  return ProgramVersionFrom(status, std::move(productText), std::move(versionText));
}

// No delimiter is inserted between the parts, so tempFolder must already end in "/". For example,
// "/tmp/" and " Converter " give "/tmp/Converter errorlog.errlog".
std::string ErrorLogPath(std::string_view tempFolder, std::string_view productName) {
  return std::string(tempFolder) + std::string(Trimmed(productName)) + " " + "errorlog.errlog";
}

// Only the success of the call counts (0 means the clock was read); the time itself is discarded.
bool HighResolutionTimerAvailable() {
  timespec now{};
  return clock_gettime(CLOCK_MONOTONIC, &now) == 0;
}

// Starts at 1 to skip the program name. The views point into argv's strings and stay valid only as
// long as argv does.
std::vector<std::string_view> ArgumentsOf(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

// Empty settings get their defaults here, so Run never has to test for an empty std::function.
StartupRoutine::StartupRoutine(StartupSettings settings) : settings_(std::move(settings)) {
  if (settings_.executablePath.empty()) settings_.executablePath = ExecutablePath();
  if (!settings_.environment) settings_.environment = ProcessEnvironment();
  if (!settings_.highResolutionTimerAvailable)
    settings_.highResolutionTimerAvailable = HighResolutionTimerAvailable;
}

StartupRoutine::~StartupRoutine() = default;

std::string StartupRoutine::programLine() const { return ProgramLine(version_.productName, version_.packed); }

// The version is read before the options are looked at: "-d"/"-v" print it, and a missing or bad
// version record throws even for those options.
bool StartupRoutine::Run(std::span<const std::string_view> args) {
  // 1. The version record.
  version_ = ReadProgramVersion(settings_.executablePath);

  // 2. The options that end the process at once.
  if (!args.empty()) {
    const std::string_view option = args[0];
    if (EqualsIgnoringCase(option, "-d") || EqualsIgnoringCase(option, "-v")) {
      if (settings_.versionOutput != nullptr) {
        std::fprintf(settings_.versionOutput, "%s %s\n", VersionNumberToText(version_.packed).c_str(),
                     VersionNumberToHex(version_.packed).c_str());
        std::fflush(settings_.versionOutput);
      }
      exitCode_ = static_cast<int>(version_.packed);
      return false;
    }
    // Without a file argument the start still ends with status 0, having shown nothing.
    if (EqualsIgnoringCase(option, "-exception")) {
      if (args.size() > 1) ShowReportFile(args[1]);
      exitCode_ = 0;
      return false;
    }
  }

  // 3. The converter keeps no registry keys: nothing to record.
  // 4. The languages.
  SetAvailableLanguages(settings_.availableLanguages);

  // 5. The program information, which takes over unhandled exceptions.
  progInfo_.reset();  // an earlier run's object must not become the callback chained to
  // The handler that is current at this point is passed in so that TProgInfo can chain to it.
  progInfo_ = std::make_unique<TProgInfo>(version_.productName, kConverterGuid, ExceptionHandlerGet(),
                                          settings_.progInfoActions);
  progInfo_->SetReportAddress(settings_.reportAddress);

  // 6. The folders, the error log and the language.
  folders_ = FindProgramFolders(settings_.executablePath, settings_.environment);
  // The path is built from the temporary folder, so the folders must be found first. It goes to
  // progInfo at once, so that later unhandled exceptions are logged there.
  errorLogPath_ = ErrorLogPath(folders_.temp, version_.productName);
  progInfo_->SetErrorLogPath(errorLogPath_);
  // The default language is applied only when at least two languages are available; with one, the
  // current language is left as it is.
  if (GetAvailableLanguageCount() >= 2) SetCurrentLanguage(settings_.defaultLanguage);

  // 7. The timer every progress display relies on.
  if (!settings_.highResolutionTimerAvailable()) {
    // The check comes after the language has been set, so Text gives the message in the chosen
    // language.
    const std::string text = Text(TextId::NoHighResTimer);
    if (settings_.messages != nullptr)
      settings_.messages->ShowMessage(text, MessageType::Error, kButtonOK);
    else
      std::fprintf(stderr, "%s\n", text.c_str());
    exitCode_ = kExitNoHighResTimer;
    return false;
  }
  return true;
}

// A path that is missing or not a regular file makes the start end silently. ReadReportFile can
// throw before the remover exists, so a file that is not a report is never deleted.
void StartupRoutine::ShowReportFile(std::string_view argument) {
  const std::string path(argument);
  if (!IsRegularFile(path)) return;
  bool exact = false;
  const ReportFileData report = ReadReportFile(path, &exact);
  // Read in full: the report has done its work whatever the dialog does.
  FileRemover remover(exact ? path : std::string());
  // The language is switched before the dialog is built, so its texts come out in the report's
  // language.
  SetCurrentLanguage(report.language);
  if (settings_.errorReports != nullptr)
    settings_.errorReports->ShowErrorReport(
        ErrorDialogFromReport(report, settings_.executablePath, programLine()));
}

}  // namespace conv
