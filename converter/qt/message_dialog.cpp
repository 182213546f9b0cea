/*
 * Shows a modal message box with an icon, text and one button per requested flag, and returns the
 * button pressed. The constructor picks the icon by message type, wraps the text only when its
 * widest line would exceed the width limit, and builds the buttons in bit order. The layout fixes
 * the dialog to its content's size, and showEvent centres it once that size is known.
 * QtMessagePresenter wraps one dialog per call, and CentreOnScreen is shared with other windows.
 */
#include "message_dialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "form_font.h"
#include "night_pictures.h"
#include "pictures.h"
#include "qt_text.h"
#include "vmlib/languages.h"

namespace convqt {

namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
// Lines longer than this are wrapped, so a long message stays readable.
constexpr int kMaxTextWidth = 460;

Picture IconOf(conv::MessageType type) {
  switch (type) {
    case conv::MessageType::Warning:
      return Picture::MessageWarning;
    case conv::MessageType::Error:
      return Picture::MessageError;
    case conv::MessageType::Information:
      return Picture::MessageInformation;
    case conv::MessageType::Confirm:
      return Picture::MessageConfirm;
  }
  // Reached only for a type value outside the four cases.
  return Picture::MessageInformation;
}

QString ShownText(std::string_view text) {
  QString shown = FromUtf8(text);
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return shown;
}

// Measures each line separately, so the wrap test follows the longest line and not the whole text.
int WidestLine(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

}  // namespace

const char* ButtonObjectName(conv::MessageButton button) {
  switch (button) {
    case conv::kButtonYes:
      return "ButtonYes";
    case conv::kButtonNo:
      return "ButtonNo";
    case conv::kButtonOK:
      return "ButtonOK";
    case conv::kButtonCancel:
      return "ButtonCancel";
    case conv::kButtonAbort:
      return "ButtonAbort";
    case conv::kButtonRetry:
      return "ButtonRetry";
    case conv::kButtonIgnore:
      return "ButtonIgnore";
    case conv::kButtonAll:
      return "ButtonAll";
    case conv::kButtonNoToAll:
      return "ButtonNoToAll";
    case conv::kButtonYesToAll:
      return "ButtonYesToAll";
    case conv::kButtonHelp:
      return "ButtonHelp";
  }
  // Returned for a value that is not exactly one listed button, such as a combination of flags.
  return "";
}

TMessageDialog::TMessageDialog(std::string_view text, conv::MessageType type, uint32_t buttons,
                               QWidget* parent, std::string_view caption)
    : QDialog(parent) {
  setObjectName("MessageDialog");
  setFont(FormFont());
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  const int32_t language = GetCurrentLanguage();
  // An empty caption falls back to the type's caption in the current language.
  setWindowTitle(FromUtf8(caption.empty() ? conv::MessageTypeCaption(type, language) : caption));

  auto* icon = new QLabel(this);
  icon->setObjectName("Image");
  icon->setPixmap(QPixmap::fromImage(DimForNight(LoadPicture(IconOf(type)))));
  icon->setAlignment(Qt::AlignTop);

  auto* message = new QLabel(this);
  message->setObjectName("Message");
  const QString shown = ShownText(text);
  message->setText(shown);
  message->setTextFormat(Qt::PlainText);
  message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Uses the dialog font already set above; only when a line would pass 460 pixels is the label
  // fixed to that width with wrapping on.
  if (WidestLine(QFontMetrics(font()), shown) > kMaxTextWidth) {
    message->setWordWrap(true);
    message->setFixedWidth(kMaxTextWidth);
  }

  auto* textRow = new QHBoxLayout;
  textRow->setSpacing(16);
  textRow->addWidget(icon, 0, Qt::AlignTop);
  textRow->addWidget(message, 1);

  auto* buttonRow = new QHBoxLayout;
  buttonRow->setSpacing(8);
  buttonRow->addStretch(1);
  bool first = true;
  // Buttons are made in order of their bits, lowest first, and only for set flags.
  for (int i = 0; i < conv::kMessageButtonCount; ++i) {
    const auto button = static_cast<conv::MessageButton>(1u << i);
    if ((buttons & button) == 0) continue;
    auto* push = new QPushButton(FromUtf8(conv::MessageButtonCaption(button, language)), this);
    push->setObjectName(ButtonObjectName(button));
    push->setMinimumSize(kButtonWidth, kButtonHeight);
    push->setAutoDefault(true);
    // The first button made becomes the default and takes focus, so Enter presses it.
    if (first) {
      push->setDefault(true);
      push->setFocus();
      first = false;
    }
    connect(push, &QPushButton::clicked, this, [this, button] {
      // modalResult_ records the flag of the clicked button, which ShowMessage returns after exec.
      modalResult_ = button;
      accept();
    });
    buttonRow->addWidget(push);
  }
  // The stretches on both sides keep the buttons centred in their row.
  buttonRow->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->setSpacing(16);
  layout->addLayout(textRow);
  layout->addLayout(buttonRow);
  // The dialog takes its layout's size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TMessageDialog::showEvent(QShowEvent* event) {
  // Placed when its final size is known.
  CentreOnScreen(this);
  QDialog::showEvent(event);
}

conv::ModalResult QtMessagePresenter::ShowMessage(std::string_view text, conv::MessageType type,
                                                  uint32_t buttons) {
  TMessageDialog dialog(text, type, buttons, parent_);
  dialog.exec();
  return dialog.modalResult();
}

void CentreOnScreen(QWidget* window) {
  // Falls back to the primary screen for a window not yet on one; with no screen at all the window
  // stays where it is.
  QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // The frame geometry includes the title bar, and the available geometry leaves out screen areas
  // such as panels, so the whole window is centred in the usable area.
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

}  // namespace convqt
