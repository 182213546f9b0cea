/*
 * Builds the error dialog's content and its report mail from a report file and a language, with no
 * window involved. The dialog's texts come from ReportText. Its data is copied from the report
 * file, plus this instance's executable path and program line. The Report error button leads
 * through ErrorReportQuestion to ComposeErrorReportMail and then SendMail.
 */
#include "error_report.h"

#include <sys/stat.h>

#include <utility>

#include "error_report_texts.h"
#include "version_number.h"

namespace conv {

ErrorDialogTexts ErrorDialogTextsIn(int32_t language) {
  // Each field is looked up in the same language; the braced list must follow ErrorDialogTexts'
  // member order, or labels land in the wrong fields.
  auto text = [language](ReportTextId id) { return ReportText(id, language); };
  return {text(ReportTextId::DialogCaption),    text(ReportTextId::LabelException),
          text(ReportTextId::LabelIn),          text(ReportTextId::LabelProgram),
          text(ReportTextId::LabelMessage),     text(ReportTextId::ButtonClose),
          text(ReportTextId::ButtonReportError)};
}

std::string ProgramLine(std::string_view productName, uint32_t packedVersion) {
  return std::string(productName) + " " + VersionNumberToText(packedVersion);
}

ErrorDialogData ErrorDialogFromReport(const ReportFileData& report, std::string executablePath,
                                      std::string programLine) {
  ErrorDialogData data;
  data.executablePath = std::move(executablePath);
  data.programLine = std::move(programLine);
  data.message = report.message;
  data.exceptionName = report.exceptionName;
  data.logText = report.logText;
  data.reportAddress = report.reportAddress;
  data.errorLogPath = report.errorLogPath;
  return data;
}

ReportQuestion ErrorReportQuestion(int32_t language) {
  return {StripAccessKey(ReportText(ReportTextId::ButtonReportError, language)),
          ReportText(ReportTextId::ReportQuestion, language)};
}

MailMessage ComposeErrorReportMail(const ErrorDialogData& data, int32_t language) {
  MailMessage mail;
  mail.recipient = data.reportAddress;
  mail.subject = std::string(kErrorReportSubject) + ": " + data.programLine + " - " + data.exceptionName;
  mail.body = ReportText(ReportTextId::MailForm, language);
  // A path whose file was never written (the log could not be saved) would
  // make the mail fail; the text from the report goes in the body instead.
  struct stat info {};
  // The log is attached only when the path names an existing regular file; otherwise any log text
  // goes into the body after its heading, and with neither the mail carries the form alone.
  if (!data.errorLogPath.empty() && stat(data.errorLogPath.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    mail.attachmentPath = data.errorLogPath;
  } else if (!data.logText.empty()) {
    mail.body += "\r\n" + ReportText(ReportTextId::MailLogHeading, language) + data.logText;
  }
  return mail;
}

MailResult SendErrorReport(const ErrorDialogData& data, int32_t language, const MailSendOptions& options) {
  return SendMail(ComposeErrorReportMail(data, language), options);
}

}  // namespace conv
