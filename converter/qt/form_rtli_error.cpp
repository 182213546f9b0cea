/*
 * Builds the fixed-size error dialog that shows an earlier instance's exception and can send an
 * error report. InfoRows places the caption and value rows from the top, one kRowHeight per row,
 * with the value column starting right after the widest caption in the current language. The
 * constructor adds the icon, four rows, the buttons and, when the data asks for it, a read-only
 * log memo, then picks one of two fixed heights. Report error asks Yes or No first, then composes,
 * sends and reports the mail through the core and closes the dialog.
 */
#include "form_rtli_error.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "application.h"
#include "form_font.h"
#include "message_dialog.h"
#include "night_pictures.h"
#include "pictures.h"
#include "qt_text.h"
#include "vmlib/languages.h"

namespace convqt {

namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
// 12 + 32 + 12 = 56, the captions start 12 pixels right of the icon.
constexpr int kCaptionLeft = kMargin + kIconSize + 12;
constexpr int kRowHeight = 18;
constexpr int kMessageRows = 3;
// Three one-row values and the three-row message fill six rows: 12 + 6 * 18 + 8 = 128.
constexpr int kButtonTop = kMargin + (3 + kMessageRows) * kRowHeight + 8;
constexpr int kButtonWidth = 75;
constexpr int kReportWidth = 100;
constexpr int kButtonHeight = 25;
constexpr int kMemoTop = kButtonTop + kButtonHeight + 8;
// 161 + 170 + 12 = 343; a change to the margins, rows or buttons has to keep the memo ending
// exactly at the dialog's log height.
static_assert(kMemoTop + TFormRTLIError::kMemoHeight + kMargin == TFormRTLIError::kHeightWithLog);

// The captions ("Exception:", ...) in a column as wide as the widest of
// them in the language shown; the values beside it.
class InfoRows {
public:
  InfoRows(QWidget* parent, const conv::ErrorDialogTexts& texts) : parent_(parent) {
    const QFontMetrics metrics(parent->font());
    int widest = 0;
    for (const std::string* caption :
         {&texts.labelException, &texts.labelIn, &texts.labelProgram, &texts.labelMessage})
      widest = std::max(widest, metrics.horizontalAdvance(FromUtf8(*caption)));
    // With a widest caption of 70 pixels, for example, values start at 56 + 70 + 8 = 134.
    valueLeft_ = kCaptionLeft + widest + 8;
  }

  void Add(const char* captionName, const std::string& caption, const char* valueName,
           const std::string& value, int rows = 1) {
    // Rows stack in the order of Add calls; row_ counts rows used, so a multi-row value pushes the
    // next one down by its full height.
    const int top = kMargin + row_ * kRowHeight;
    const int valueWidth = TFormRTLIError::kWidth - valueLeft_ - kMargin;
    auto* label = new QLabel(FromUtf8(caption), parent_);
    label->setObjectName(captionName);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(kCaptionLeft, top, valueLeft_ - kCaptionLeft, kRowHeight);

    auto* shown = new QLabel(parent_);
    shown->setObjectName(valueName);
    shown->setTextFormat(Qt::PlainText);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    shown->setGeometry(valueLeft_, top, valueWidth, rows * kRowHeight);
    const QString text = FromUtf8(value);
    // The tooltip always holds the full text, even when the shown text is shortened.
    shown->setToolTip(text);
    if (rows > 1) {
      shown->setWordWrap(true);
      shown->setText(text);
    } else {
      // A long path keeps its end, where the file name is.
      shown->setText(QFontMetrics(shown->font()).elidedText(text, Qt::ElideMiddle, valueWidth));
    }
    row_ += rows;
  }

private:
  QWidget* parent_;
  int valueLeft_;
  int row_ = 0;
};

}  // namespace

TFormRTLIError::TFormRTLIError(conv::ErrorDialogData data, conv::MailSendOptions mailOptions, QWidget* parent)
    : QDialog(parent), data_(std::move(data)), mailOptions_(std::move(mailOptions)) {
  setObjectName("FormRTLIError");
  setFont(FormFont());
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  const conv::ErrorDialogTexts texts = conv::ErrorDialogTextsIn(GetCurrentLanguage());
  setWindowTitle(FromUtf8(texts.caption));

  auto* icon = new QLabel(this);
  icon->setObjectName("ImageError");
  icon->setGeometry(kMargin, kMargin, kIconSize, kIconSize);
  icon->setPixmap(QPixmap::fromImage(DimForNight(LoadPicture(Picture::MessageError))));

  // The message is added last with kMessageRows rows, which is the row count kButtonTop assumes.
  InfoRows rows(this, texts);
  rows.Add("LabelException", texts.labelException, "LabelExceptionValue", data_.exceptionName);
  rows.Add("LabelIn", texts.labelIn, "LabelInValue", data_.executablePath);
  rows.Add("LabelProgram", texts.labelProgram, "LabelProgramValue", data_.programLine);
  rows.Add("LabelMessage", texts.labelMessage, "LabelMessageValue", data_.message, kMessageRows);

  auto* buttonClose = new QPushButton(FromUtf8(texts.buttonClose), this);
  buttonClose->setObjectName("ButtonClose");
  buttonClose->setDefault(true);
  connect(buttonClose, &QPushButton::clicked, this, &QDialog::accept);
  const bool report = data_.ShowsReportButton();
  // With Report error present Close moves right to 310 and the report button takes 310 - 6 - 100 =
  // 204.
  buttonClose->setGeometry(report ? kCloseLeftWithReport : kCloseLeftAlone, kButtonTop, kButtonWidth,
                           kButtonHeight);
  if (report) {
    auto* buttonReport = new QPushButton(FromUtf8(texts.buttonReport), this);
    buttonReport->setObjectName("ButtonReportError");
    buttonReport->setGeometry(kCloseLeftWithReport - 6 - kReportWidth, kButtonTop, kReportWidth,
                              kButtonHeight);
    connect(buttonReport, &QPushButton::clicked, this,
            [this] { RunHandler([this] { ButtonReportErrorClick(); }); });
  }

  if (data_.ShowsLog()) {
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName("MemoLog");
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QString log = FromUtf8(data_.logText);
    // Log line ends are unified to "\n" before being shown.
    log.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    memo->setPlainText(log);
    memo->setGeometry(kMargin, kMemoTop, kWidth - 2 * kMargin, kMemoHeight);
  }
  // The height follows the same ShowsLog test as the memo: 343 with it, 343 - 170 - 8 = 165
  // without, which is the button bottom 153 plus the margin.
  setFixedSize(kWidth, data_.ShowsLog() ? kHeightWithLog : kHeightWithoutLog);
}

void TFormRTLIError::ButtonReportErrorClick() {
  const int32_t language = GetCurrentLanguage();
  const conv::ReportQuestion question = conv::ErrorReportQuestion(language);
  TMessageDialog ask(question.text, conv::MessageType::Confirm, conv::kButtonYes | conv::kButtonNo, this,
                     question.caption);
  ask.exec();
  // Any answer but Yes leaves the error dialog open with nothing sent.
  if (ask.modalResult() != conv::kButtonYes) return;
  const conv::MailMessage mail = conv::ComposeErrorReportMail(data_, language);
  const conv::MailNotice notice = conv::MailResultNotice(conv::SendMail(mail, mailOptions_), mail, language);
  // A notice is shown only when the core gives text for the send result.
  if (!notice.text.empty()) QtMessagePresenter(this).ShowMessage(notice.text, notice.type, conv::kButtonOK);
  // The dialog closes after a send attempt, whatever its result.
  accept();
}

void QtErrorReportPresenter::ShowErrorReport(const conv::ErrorDialogData& data) {
  // Uses the default mail options and no parent; the dialog is centred before its modal run.
  TFormRTLIError form(data);
  CentreOnScreen(&form);
  form.exec();
}

}  // namespace convqt
