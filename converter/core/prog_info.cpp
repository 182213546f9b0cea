/*
 * Implements the program information object. The constructor reads the processor and system names,
 * fills in the default restart and terminate actions, and installs the static Callback as the
 * library handler's callback, keeping the earlier record for the destructor to restore. When the
 * handler fires, OnException runs at most once: it writes the error log, fills a new temporary
 * report file, spawns a fresh instance to read it, calls the earlier callback and ends the
 * process. LibStr owns one library Str, so every string is deleted on each way out, including
 * exceptions.
 */
#include "prog_info.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "report_file.h"
#include "startup_folders.h"
#include "vmlib/files.h"
#include "vmlib/languages.h"

extern char** environ;

namespace conv {
namespace {

constexpr int32_t kErrorLogLines = 5000;

bool IsNullGuid(const GUID& guid) {
  static constexpr GUID kNull{};
  return std::memcmp(&guid, &kNull, sizeof guid) == 0;
}

// A library string for the length of a call.
class LibStr {
public:
  explicit LibStr(std::string_view text = {})
      : str_(StrCreate(text.data(), static_cast<int32_t>(text.size()))) {
    // A null result becomes bad_alloc, so get() and text() never see a null Str.
    if (str_ == nullptr) throw std::bad_alloc();
  }
  ~LibStr() { StrDelete(str_); }
  LibStr(const LibStr&) = delete;
  LibStr& operator=(const LibStr&) = delete;
  Str* get() const { return str_; }
  // Copies exactly length bytes, so no terminator is needed and embedded zero bytes are kept.
  std::string text() const { return std::string(str_->text, static_cast<size_t>(str_->length)); }

private:
  Str* str_;
};

// The exception info may give no string, or one without text; both read as empty.
std::string TextOf(const Str* s) {
  return s != nullptr && s->text != nullptr ? std::string(s->text, static_cast<size_t>(s->length))
                                            : std::string();
}

void EndProcess() {
  // _exit runs no atexit handlers and no destructors, and flushes no C streams, so every stream is
  // flushed by hand first.
  std::fflush(nullptr);
  _exit(kExitAfterException);
}

// A new empty "rtl????.tmp" in the library's temporary folder; empty when
// none could be made.
std::string CreateReportFile() {
  LibStr folder;
  _GetTempDir(folder.get());
  LibStr prefix("rtl");
  LibStr path;
  int32_t status = 0;
  // Both the call's result and status are checked; on failure the empty path makes OnException
  // skip the report and go straight to the earlier callback and terminate.
  if (!_FileCreateTemp(folder.get(), prefix.get(), path.get(), &status) || status != 0) return {};
  return path.text();
}

}  // namespace

std::string CpuDescription(const CpuInfo& info) {
  const std::string name(info.name, strnlen(info.name, sizeof info.name));
  // The fixed-size fields need not end in a zero byte when full, so strnlen bounds each read by
  // the field's size.
  return !name.empty() ? name : std::string(info.vendor, strnlen(info.vendor, sizeof info.vendor));
}

TProgInfo::TProgInfo(std::string productName, const GUID& progGuid, CExceptionHandler* handler,
                     ProgInfoActions actions)
    : productName_(std::move(productName)), progGuid_(progGuid), actions_(std::move(actions)) {
  if (IsNullGuid(progGuid_)) throw EProgInitError("aProgGUID should not be equal to GUID_NULL");
  CpuInfo cpu{};
  if (GetCPUInfo(&cpu)) cpuDescription_ = CpuDescription(cpu);
  WindowsVersionInfo system{};
  GetWindowsVersion(&system);
  windowsDescription_.assign(system.name, strnlen(system.name, sizeof system.name));
  if (!actions_.restart) actions_.restart = RestartWithReportFile;
  if (!actions_.terminate) actions_.terminate = EndProcess;
  if (handler != nullptr) {
    handler_ = handler;
    // The earlier record is copied into previous_, which OnException calls and the destructor
    // restores.
    if (const ExceptionCallbackRecord* record = handler->GetCallback()) previous_ = *record;
    handler->SetCallback(&TProgInfo::Callback, this);
  }
}

TProgInfo::~TProgInfo() {
  // The library may be finalised already, and its handler gone with it.
  if (handler_ == nullptr || ExceptionHandlerGet() != handler_) return;
  const ExceptionCallbackRecord* record = handler_->GetCallback();
  // The earlier callback comes back only while this object is the registered one; a callback
  // installed later by someone else is left in place.
  if (record != nullptr && record->callback == &TProgInfo::Callback && record->userData == this)
    handler_->SetCallback(previous_.callback, previous_.userData);
}

void TProgInfo::Callback(void* userData, CExceptionInfo* info) {
  // The static trampoline that the handler calls with this object as userData; a null argument is
  // ignored.
  if (userData != nullptr && info != nullptr) static_cast<TProgInfo*>(userData)->OnException(*info);
}

void TProgInfo::OnException(const CExceptionInfo& info) {
  // exchange returns the old flag: the first call sets it and goes on, and every later call
  // returns at once, from any thread, even when the first one threw.
  if (handled_.exchange(true)) return;

  LibStr logText;
  ExceptionLogInfoToStr(&info, logText.get());
  if (!errorLogPath_.empty()) {
    LibStr path(errorLogPath_);
    int32_t status = 0;
    ExceptionLogWrite(path.get(), logText.get(), true, kErrorLogLines,
                      &status);  // a failure only loses the log
  }

  // The report is built only when a temporary file could be made; without one, no restart is
  // tried.
  const std::string reportFile = CreateReportFile();
  if (!reportFile.empty()) {
    ReportFileData report;
    report.language = GetCurrentLanguage();
    report.exceptionName = TextOf(info.GetExceptionName());
    report.message = TextOf(info.GetMessage());
    report.logText = logText.text();
    report.errorLogPath = errorLogPath_;
    report.reportAddress = reportAddress_;
    bool started = false;
    try {
      WriteReportFile(reportFile, report);
      started = actions_.restart(reportFile);
    } catch (...) {
      // Half a report, or one nobody will read, would only be left behind.
      unlink(reportFile.c_str());
      // Rethrown after removing the file, so neither the earlier callback nor terminate runs for
      // this failure.
      throw;
    }
    // A file that no new instance will read is removed.
    if (!started) unlink(reportFile.c_str());
  }

  if (previous_.callback != nullptr)
    previous_.callback(previous_.userData, const_cast<CExceptionInfo*>(&info));
  actions_.terminate();
}

bool RestartWithReportFile(const std::string& reportFile) {
  const std::string executable = ExecutablePath();
  const std::string program = "/proc/self/exe";
  // argument0 shows the known executable path when there is one; the file spawned is always
  // /proc/self/exe.
  std::string argument0 = executable.empty() ? program : executable;
  std::string option = "-exception";
  std::string file = reportFile;
  // posix_spawn needs mutable char pointers, hence the local string copies kept alive across the
  // call.
  char* argv[] = {argument0.data(), option.data(), file.data(), nullptr};

  // The report may start from a signal handler, where the signal is blocked
  // and handlers are installed: the new instance starts clean.
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // Together with the next two calls: no signal blocked and every signal at its default action in
  // the child.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  // The child is not waited for; only whether it could be spawned counts.
  return rc == 0;
}

bool ReportCurrentException() {
  CExceptionHandler* handler = ExceptionHandlerGet();
  // False when there is no handler or no current exception to capture; otherwise the calling
  // thread's id goes with the report.
  if (!ExceptionHandlerCatchCurrent(handler)) return false;
  handler->Report(static_cast<uint32_t>(gettid()));
  return true;
}

}  // namespace conv
