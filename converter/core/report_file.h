// The report file that hands an unhandled exception from the failing
// instance of the converter to the instance it starts with "-exception".
//
// Layout, all integers little-endian; a string is an int32 byte count and
// that many bytes (UTF-8), no terminator:
//
//   ORDER  FIELD            ENCODING
//   1      language         int32 (1 English, 2 Dutch, ...)
//   2      exception name   string
//   3      message          string
//   4      log text         string (the exception log, lines end in CR LF)
//   5      error-log path   string (empty when there is none)
//   6      report address   string (empty when reports cannot be mailed)
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace conv {

struct ReportFileData {
  int32_t language = 1;
  std::string exceptionName;
  std::string message;
  std::string logText;
  std::string errorLogPath;
  std::string reportAddress;
};

// A report file that cannot be written or read. The message is one of
//   "StreamWriteLongint: Cannot write to stream."
//   "StreamWriteStr: Cannot write to stream."
//   "StreamReadLongint: Read beyond end of stream."
//   "StreamReadStr: Read beyond end of stream."
//   "StreamReadStr: Length of string exceeds amount of bytes that are left in the stream."
//   "StreamReadStr: Negative string length."
// or, when the file cannot be opened at all, names the file and the reason.
class EReportFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Replaces the content of the file at path with data. Throws
// EReportFileError; what was written before the failure stays (the caller
// decides whether to remove the file).
void WriteReportFile(const std::string& path, const ReportFileData& data);

// Reads a report file. Throws EReportFileError for a file that cannot be
// opened, ends early or announces a string longer than what is left; lengths
// are checked before anything is allocated. *exact (optional) tells whether
// the six fields filled the file to its last byte: the "-exception" start
// deletes only such a file, never a file of another kind that happened to
// parse.
ReportFileData ReadReportFile(const std::string& path, bool* exact = nullptr);

}  // namespace conv
