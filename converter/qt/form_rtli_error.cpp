#include "form_rtli_error.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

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
constexpr int kCaptionLeft = kMargin + kIconSize + 12;
constexpr int kCaptionWidth = 70;
constexpr int kValueLeft = kCaptionLeft + kCaptionWidth + 4;
constexpr int kValueWidth = TFormRTLIError::kWidth - kValueLeft - kMargin;
constexpr int kRowHeight = 18;
constexpr int kButtonTop = 120;
constexpr int kButtonWidth = 75;
constexpr int kReportWidth = 100;
constexpr int kButtonHeight = 25;
constexpr int kMemoTop = kButtonTop + kButtonHeight + 8;

QLabel* Caption(QWidget* parent, const char* name, const std::string& text, int row) {
  auto* label = new QLabel(FromUtf8(text), parent);
  label->setObjectName(name);
  label->setGeometry(kCaptionLeft, kMargin + row * kRowHeight, kCaptionWidth, kRowHeight);
  return label;
}

QLabel* Value(QWidget* parent, const char* name, const std::string& text, int row, int rows = 1) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(kValueLeft, kMargin + row * kRowHeight, kValueWidth, rows * kRowHeight);
  const QString value = FromUtf8(text);
  label->setToolTip(value);
  if (rows > 1) {
    label->setWordWrap(true);
    label->setText(value);
  } else {
    // A long path keeps its end, where the file name is.
    label->setText(QFontMetrics(label->font()).elidedText(value, Qt::ElideMiddle, kValueWidth));
  }
  return label;
}

}  // namespace

TFormRTLIError::TFormRTLIError(conv::ErrorDialogData data, QWidget* parent)
    : QDialog(parent), data_(std::move(data)) {
  setObjectName("FormRTLIError");
  setFont(FormFont());
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  const conv::ErrorDialogTexts texts = conv::ErrorDialogTextsIn(GetCurrentLanguage());
  setWindowTitle(FromUtf8(texts.caption));

  auto* icon = new QLabel(this);
  icon->setObjectName("ImageError");
  icon->setGeometry(kMargin, kMargin, kIconSize, kIconSize);
  icon->setPixmap(QPixmap::fromImage(DimForNight(LoadPicture(Picture::MessageError))));

  Caption(this, "LabelException", texts.labelException, 0);
  Caption(this, "LabelIn", texts.labelIn, 1);
  Caption(this, "LabelProgram", texts.labelProgram, 2);
  Caption(this, "LabelMessage", texts.labelMessage, 3);
  Value(this, "LabelExceptionValue", data_.exceptionName, 0);
  Value(this, "LabelInValue", data_.executablePath, 1);
  Value(this, "LabelProgramValue", data_.programLine, 2);
  Value(this, "LabelMessageValue", data_.message, 3, 2);

  auto* buttonClose = new QPushButton(FromUtf8(texts.buttonClose), this);
  buttonClose->setObjectName("ButtonClose");
  buttonClose->setDefault(true);
  connect(buttonClose, &QPushButton::clicked, this, &QDialog::accept);
  const bool report = data_.ShowsReportButton();
  buttonClose->setGeometry(report ? kCloseLeftWithReport : kCloseLeftAlone, kButtonTop, kButtonWidth,
                           kButtonHeight);
  if (report) {
    auto* buttonReport = new QPushButton(FromUtf8(texts.buttonReport), this);
    buttonReport->setObjectName("ButtonReportError");
    buttonReport->setGeometry(kCloseLeftWithReport - 6 - kReportWidth, kButtonTop, kReportWidth,
                              kButtonHeight);
    connect(buttonReport, &QPushButton::clicked, this, &TFormRTLIError::ButtonReportErrorClick);
  }

  if (data_.ShowsLog()) {
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName("MemoLog");
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QString log = FromUtf8(data_.logText);
    log.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    memo->setPlainText(log);
    memo->setGeometry(kMargin, kMemoTop, kWidth - 2 * kMargin, kMemoHeight);
  }
  setFixedSize(kWidth, data_.ShowsLog() ? kHeightWithLog : kHeightWithoutLog);
}

void TFormRTLIError::ButtonReportErrorClick() {
  const int32_t language = GetCurrentLanguage();
  const conv::ReportQuestion question = conv::ErrorReportQuestion(language);
  TMessageDialog ask(question.text, conv::MessageType::Confirm, conv::kButtonYes | conv::kButtonNo, this,
                     question.caption);
  ask.exec();
  if (ask.modalResult() != conv::kButtonYes) return;
  const conv::MailMessage mail = conv::ComposeErrorReportMail(data_, language);
  const conv::MailNotice notice = conv::MailResultNotice(conv::SendMail(mail), mail, language);
  if (!notice.text.empty()) QtMessagePresenter(this).ShowMessage(notice.text, notice.type, conv::kButtonOK);
  accept();
}

void QtErrorReportPresenter::ShowErrorReport(const conv::ErrorDialogData& data) {
  TFormRTLIError form(data);
  CentreOnScreen(&form);
  form.exec();
}

}  // namespace convqt
