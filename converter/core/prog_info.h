// The program information object: who the converter is (product name, its
// fixed identifier, the processor and system it runs on) and what happens to
// an exception nobody handled. While it lives it is the callback of the
// library's exception handler: the exception is written to the error log,
// handed in a report file to a new instance of the program started with
// "-exception", and the failing instance ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "vmlib/exceptions.h"
#include "vmlib/guid.h"
#include "vmlib/sysinfo.h"

namespace conv {

// A start-up that cannot go on: the program's version record or identity is
// not usable.
class EProgInitError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The converter's identifier {1D22DEF4-8519-46C9-A059-394B0FB406CC}.
inline constexpr GUID kConverterGuid = {
    0x1D22DEF4, 0x8519, 0x46C9, {0xA0, 0x59, 0x39, 0x4B, 0x0F, 0xB4, 0x06, 0xCC}};

// Exit status of an instance ended after an unhandled exception (the
// "internal software error" of the usual exit-status conventions).
inline constexpr int kExitAfterException = 70;

// The two steps after the report file is written; tests and front ends may
// replace them.
struct ProgInfoActions {
  // Starts this program again with "-exception <reportFile>"; false when it
  // could not be started. Empty: RestartWithReportFile.
  std::function<bool(const std::string& reportFile)> restart;
  // Ends the process. Empty: standard output and error are flushed and the
  // process ends at once with kExitAfterException (no destructors run: the
  // process may be in any state after the exception).
  std::function<void()> terminate;
};

class TProgInfo {
public:
  // Throws EProgInitError "aProgGUID should not be equal to GUID_NULL" for a
  // null identifier. Reads the processor and system descriptions and, when
  // handler is not null, becomes its callback (the earlier callback is kept
  // and called after a report).
  TProgInfo(std::string productName, const GUID& progGuid, CExceptionHandler* handler,
            ProgInfoActions actions = {});
  // Gives the handler its earlier callback back when this object is still
  // registered. Must go before the library is finalised.
  ~TProgInfo();
  TProgInfo(const TProgInfo&) = delete;
  TProgInfo& operator=(const TProgInfo&) = delete;

  const std::string& productName() const { return productName_; }
  const GUID& progGuid() const { return progGuid_; }
  // The processor's name (its vendor text when it reports no name; empty
  // for processors without an identification instruction).
  const std::string& cpuDescription() const { return cpuDescription_; }
  // The operating system's name from GetWindowsVersion.
  const std::string& windowsDescription() const { return windowsDescription_; }

  // The exception log file; empty: no log is written. Set once at start-up.
  void SetErrorLogPath(std::string path) { errorLogPath_ = std::move(path); }
  const std::string& errorLogPath() const { return errorLogPath_; }
  // The address written into the report file; empty: no report can be mailed.
  void SetReportAddress(std::string address) { reportAddress_ = std::move(address); }
  const std::string& reportAddress() const { return reportAddress_; }

  // The callback's work, at most once per object, even when it raises:
  //  1. the log text (ExceptionLogInfoToStr) is written to the error log,
  //     newest first (a failure is ignored);
  //  2. a new file "rtl????.tmp" in the library's temporary folder receives
  //     the report (report_file.h) and the program is started again with it;
  //     when it cannot be started the file is removed;
  //  3. the earlier callback is called, then the process ends (terminate).
  // A failure to write the report file (EReportFileError) or to restart
  // removes the file and propagates: the handler swallows it, and this
  // instance goes on.
  void OnException(const CExceptionInfo& info);
  // Whether OnException has run.
  bool exceptionHandled() const { return handled_.load(); }

private:
  static void Callback(void* userData, CExceptionInfo* info);

  std::string productName_;
  GUID progGuid_;
  std::string cpuDescription_;
  std::string windowsDescription_;
  std::string errorLogPath_;
  std::string reportAddress_;
  ProgInfoActions actions_;
  CExceptionHandler* handler_ = nullptr;
  ExceptionCallbackRecord previous_;
  std::atomic<bool> handled_{false};
};

// The processor description of a record filled by GetCPUInfo.
std::string CpuDescription(const CpuInfo& info);

// Starts the running executable (/proc/self/exe) with "-exception
// <reportFile>", with default signal handling and no blocked signals,
// without waiting for it. False when it could not be started.
bool RestartWithReportFile(const std::string& reportFile);

// For a front end's top-level catch (an exception that escaped an event
// handler): captures the current exception for the calling thread and
// reports it through the library's handler, which calls TProgInfo. False
// when there is no handler or no current exception.
bool ReportCurrentException();

}  // namespace conv
