// TFormRTLIError: the dialog a converter started with "-exception" shows for
// the exception that ended the instance before it. It lays out what the core
// gives it (conv::ErrorDialogData) and, on "Report error", asks and mails
// through the core.
#pragma once

#include <QDialog>

#include "error_report.h"
#include "startup.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace convqt {

// Object names: "ImageError", "LabelException", "LabelIn", "LabelProgram",
// "LabelMessage" (the captions), "LabelExceptionValue", "LabelInValue",
// "LabelProgramValue", "LabelMessageValue", "MemoLog", "ButtonClose",
// "ButtonReportError".
class TFormRTLIError : public QDialog {
  Q_OBJECT
public:
  // Texts in the library's current language. mailOptions: how the report
  // mail is offered (xdg-email's search path, where an .eml file goes).
  explicit TFormRTLIError(conv::ErrorDialogData data, conv::MailSendOptions mailOptions = {},
                          QWidget* parent = nullptr);

  // Client-area sizes: with the log memo, and without it (shorter by the
  // memo's height and its gap).
  static constexpr int kWidth = 400;
  static constexpr int kHeightWithLog = 343;
  static constexpr int kMemoHeight = 170;
  static constexpr int kHeightWithoutLog = kHeightWithLog - kMemoHeight - 8;

  // Where "Close" sits: alone, and beside "Report error".
  static constexpr int kCloseLeftAlone = 250;
  static constexpr int kCloseLeftWithReport = 310;

private:
  void ButtonReportErrorClick();

  conv::ErrorDialogData data_;
  conv::MailSendOptions mailOptions_;
};

// The "-exception" start's dialog: TFormRTLIError, modal, centred.
class QtErrorReportPresenter : public conv::ErrorReportPresenter {
public:
  void ShowErrorReport(const conv::ErrorDialogData& data) override;
};

}  // namespace convqt
