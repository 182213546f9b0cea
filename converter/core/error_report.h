// What the error dialog shows and what its "Report error" button does, with
// no window in it: the dialog only lays these texts out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report_file.h"
#include "report_mail.h"

namespace conv {

// The one address error reports go to: the project's support desk. The
// failing instance writes it into the report file; the dialog offers
// "Report error" only when the file names an address.
inline constexpr std::string_view kErrorReportAddress = "error-reports@ankrum-converter.example";

// The dialog's content; every text UTF-8.
struct ErrorDialogData {
  std::string executablePath;  // "In:"
  std::string programLine;     // "Program:": product name, " ", version a.b.c.d
  std::string message;         // "Message:"
  std::string exceptionName;   // "Exception:"
  std::string logText;         // the memo; lines end in CR LF
  std::string reportAddress;   // where "Report error" mails to
  std::string errorLogPath;    // the log file the mail attaches

  // The memo shows, and the window keeps its full height, only with a log.
  bool ShowsLog() const { return !logText.empty(); }
  // "Report error" shows (and "Close" moves right) only with an address.
  bool ShowsReportButton() const { return !reportAddress.empty(); }
};

// The dialog's fixed texts in a language (1 English, 2 Dutch).
struct ErrorDialogTexts {
  std::string caption;         // "Error"
  std::string labelException;  // "Exception:"
  std::string labelIn;         // "In:"
  std::string labelProgram;    // "Program:"
  std::string labelMessage;    // "Message:"
  std::string buttonClose;     // "Close"
  std::string buttonReport;    // "&Report error" ("&" marks the access key)
};
ErrorDialogTexts ErrorDialogTextsIn(int32_t language);

// "Ankrum Pro 3 Database Converter 1.0.1.0".
std::string ProgramLine(std::string_view productName, uint32_t packedVersion);

// The dialog of a report file read by the "-exception" start: the rest comes
// from this instance (its executable and program line).
ErrorDialogData ErrorDialogFromReport(const ReportFileData& report, std::string executablePath,
                                      std::string programLine);

// The confirmation asked before a report is composed: its caption is the
// report button's text without the access-key marker; buttons Yes and No.
struct ReportQuestion {
  std::string caption;
  std::string text;
};
ReportQuestion ErrorReportQuestion(int32_t language);

// The report mail: to the report address; subject "Error report: <program
// line> - <exception name>"; the form as body; the error-log file attached
// when its path is known and the file exists, otherwise the log text
// appended to the body.
MailMessage ComposeErrorReportMail(const ErrorDialogData& data, int32_t language);

// Composes the mail and offers it (SendMail). The front end shows
// MailResultNotice of the result when its text is not empty.
MailResult SendErrorReport(const ErrorDialogData& data, int32_t language,
                           const MailSendOptions& options = {});

}  // namespace conv
