// What the error dialog shows, the report question, the report mail, and the
// captions of the message box, in English and Dutch.
#include "error_report.h"

#include <gtest/gtest.h>

#include <fstream>

#include "error_report_texts.h"
#include "message_box.h"
#include "support/test_support.h"

namespace {

conv::ErrorDialogData Dialog() {
  conv::ReportFileData report;
  report.language = 1;
  report.exceptionName = "Access violation";
  report.message = "Access violation reading at $00000000";
  report.logText = "LOG\r\n";
  report.errorLogPath = "/nonexistent/errorlog.errlog";
  report.reportAddress = std::string(conv::kErrorReportAddress);
  return conv::ErrorDialogFromReport(report, "/opt/ankrum/AnkrumPro3DBConvert",
                                     conv::ProgramLine("Ankrum Pro 3 Database Converter", 0x01000100));
}

// The dialog copies exception name, message and log from the report and takes its path and program
// line from the caller. ShowsLog and ShowsReportButton depend on logText and reportAddress being
// non-empty: clearing both turns both false.
TEST(ErrorDialog, ShowsTheReportWithThisInstancesProgramLine) {
  const conv::ErrorDialogData d = Dialog();
  EXPECT_EQ(d.programLine, "Ankrum Pro 3 Database Converter 1.0.1.0");
  EXPECT_EQ(d.executablePath, "/opt/ankrum/AnkrumPro3DBConvert");
  EXPECT_EQ(d.exceptionName, "Access violation");
  EXPECT_EQ(d.message, "Access violation reading at $00000000");
  EXPECT_TRUE(d.ShowsLog());
  EXPECT_TRUE(d.ShowsReportButton());
  conv::ErrorDialogData bare = d;
  bare.logText.clear();
  bare.reportAddress.clear();
  EXPECT_FALSE(bare.ShowsLog());
  EXPECT_FALSE(bare.ShowsReportButton());
}

// Language numbers pick the texts: 1 gives English, 2 Dutch, and other numbers fall back to
// English.
TEST(ErrorDialog, TextsInBothLanguages) {
  const conv::ErrorDialogTexts en = conv::ErrorDialogTextsIn(1);
  EXPECT_EQ(en.caption, "Error");
  EXPECT_EQ(en.labelException, "Exception:");
  EXPECT_EQ(en.labelIn, "In:");
  EXPECT_EQ(en.labelProgram, "Program:");
  EXPECT_EQ(en.labelMessage, "Message:");
  EXPECT_EQ(en.buttonClose, "Close");
  EXPECT_EQ(en.buttonReport, "&Report error");
  const conv::ErrorDialogTexts nl = conv::ErrorDialogTextsIn(2);
  EXPECT_EQ(nl.caption, "Fout");
  EXPECT_EQ(nl.buttonClose, "Sluiten");
  EXPECT_EQ(conv::ErrorDialogTextsIn(3).labelMessage, "Message:");  // German reads English

  const conv::ReportQuestion en_q = conv::ErrorReportQuestion(1);
  EXPECT_EQ(en_q.caption, "Report error");
  // The question must name each kind of system detail the report gathers. Streaming the word into
  // the failure names every absent word in one run, not just the first.
  for (const char* word : {"processor", "operating system", "memory", "form"})
    EXPECT_NE(en_q.text.find(word), std::string::npos) << word;
  EXPECT_EQ(conv::ErrorReportQuestion(2).caption, "Fout rapporteren");
  EXPECT_NE(conv::ErrorReportQuestion(2).text.find("formulier"), std::string::npos);

  // StripAccessKey drops a single & that marks an access key, turns a doubled && into one literal
  // &, and drops a trailing & that has nothing after it.
  EXPECT_EQ(conv::StripAccessKey("N&o to All"), "No to All");
  EXPECT_EQ(conv::StripAccessKey("Save && &close"), "Save & close");
  EXPECT_EQ(conv::StripAccessKey("trailing&"), "trailing");
}

TEST(ErrorReportMail, AttachesTheLogFileWhenItExists) {
  vmtest::TempDir dir;
  conv::ErrorDialogData d = Dialog();
  // The log file was never written: its text goes into the body.
  conv::MailMessage mail = conv::ComposeErrorReportMail(d, 1);
  EXPECT_EQ(mail.recipient, "error-reports@ankrum-converter.example");
  EXPECT_EQ(mail.subject, "Error report: Ankrum Pro 3 Database Converter 1.0.1.0 - Access violation");
  EXPECT_EQ(mail.attachmentPath, "");
  // rfind from position 0 only matches at the very start, so this asserts that the body begins
  // with the language-1 mail form.
  EXPECT_EQ(mail.body.rfind(conv::ReportText(conv::ReportTextId::MailForm, 1), 0), 0u);
  // With no log file to attach, the log text is appended, so the body ends in the five bytes
  // LOG\r\n.
  EXPECT_EQ(mail.body.substr(mail.body.size() - 5), "LOG\r\n");
  for (const char* field : {"Name:", "Country:", "Telephone number:", "When does the error occur?",
                            "If so, how?", "Details and remarks:"})
    EXPECT_NE(mail.body.find(field), std::string::npos) << field;

  // The space in the file name checks that attachmentPath is carried over unchanged.
  d.errorLogPath = dir.str() + "/Probe errorlog.errlog";
  // The temporary ofstream writes and closes the file at the end of this statement, before
  // ComposeErrorReportMail looks for it.
  std::ofstream(d.errorLogPath) << "LOG\r\n";
  mail = conv::ComposeErrorReportMail(d, 2);
  EXPECT_EQ(mail.attachmentPath, d.errorLogPath);
  // Once the file exists it is attached and the body is the Dutch form alone, with no log text
  // after it.
  EXPECT_EQ(mail.body, conv::ReportText(conv::ReportTextId::MailForm, 2));
  EXPECT_NE(mail.body.find("Telefoonnummer:"), std::string::npos);
  // The subject keeps its English start in every language.
  EXPECT_EQ(mail.subject.rfind("Error report: ", 0), 0u);
}

// Type captions fall back to English for an unknown language (4 here) and give an empty string for
// a value outside the enum (7).
TEST(MessageBox, CaptionsOfTypesAndButtons) {
  using conv::MessageType;
  EXPECT_EQ(conv::MessageTypeCaption(MessageType::Warning, 1), "Warning");
  EXPECT_EQ(conv::MessageTypeCaption(MessageType::Error, 2), "Fout");
  EXPECT_EQ(conv::MessageTypeCaption(MessageType::Information, 2), "Informatie");
  EXPECT_EQ(conv::MessageTypeCaption(MessageType::Confirm, 1), "Confirm");
  EXPECT_EQ(conv::MessageTypeCaption(MessageType::Confirm, 2), "Bevestiging");
  EXPECT_EQ(conv::MessageTypeCaption(MessageType::Warning, 4), "Warning");
  EXPECT_EQ(conv::MessageTypeCaption(static_cast<MessageType>(7), 1), "");

  const struct {
    conv::MessageButton button;
    const char* english;
    const char* dutch;
  } buttons[] = {
      {conv::kButtonYes, "&Yes", "&Ja"},
      {conv::kButtonNo, "&No", "&Nee"},
      {conv::kButtonOK, "OK", "OK"},
      {conv::kButtonCancel, "Cancel", "Annuleren"},
      {conv::kButtonAbort, "&Abort", "&Afbreken"},
      {conv::kButtonRetry, "&Retry", "&Opnieuw"},
      {conv::kButtonIgnore, "&Ignore", "&Negeren"},
      {conv::kButtonAll, "&All", "&Alle"},
      {conv::kButtonNoToAll, "N&o to All", "N&ee op alles"},
      {conv::kButtonYesToAll, "Yes to &All", "Ja op &alles"},
      {conv::kButtonHelp, "&Help", "&Help"},
  };
  // The static_assert ties the table's length to kMessageButtonCount, so a button counted there
  // without a row here stops the build.
  static_assert(std::size(buttons) == conv::kMessageButtonCount);
  for (const auto& b : buttons) {
    EXPECT_EQ(conv::MessageButtonCaption(b.button, 1), b.english);
    EXPECT_EQ(conv::MessageButtonCaption(b.button, 2), b.dutch);
    // Language 8 is unknown, so each button must give its English caption.
    EXPECT_EQ(conv::MessageButtonCaption(b.button, 8), b.english);
  }
  // Captions exist only for a single button flag. The OR of Yes and No gives an empty string, and
  // so does bit 11 on its own.
  EXPECT_EQ(
      conv::MessageButtonCaption(static_cast<conv::MessageButton>(conv::kButtonYes | conv::kButtonNo), 1),
      "");
  EXPECT_EQ(conv::MessageButtonCaption(static_cast<conv::MessageButton>(1u << 11), 1), "");
}

}  // namespace
