// The converter's message box on screen: the type's caption and icon, the
// text, and the buttons asked for, in the current language, centred on the
// screen.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string_view>

#include "message_box.h"

namespace convqt {

// The dialog of one message. Its buttons are named "ButtonYes", "ButtonNo",
// "ButtonOK", ... (see ButtonObjectName), so tests can press them.
class TMessageDialog : public QDialog {
  Q_OBJECT
public:
  // caption: the window's caption when not empty, else the type's.
  TMessageDialog(std::string_view text, conv::MessageType type, uint32_t buttons, QWidget* parent = nullptr,
                 std::string_view caption = {});

  // The button pressed, 0 while none has been (or the box was closed).
  conv::ModalResult modalResult() const { return modalResult_; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  conv::ModalResult modalResult_ = 0;
};

// "ButtonYes", "ButtonNo", "ButtonOK", "ButtonCancel", "ButtonAbort",
// "ButtonRetry", "ButtonIgnore", "ButtonAll", "ButtonNoToAll",
// "ButtonYesToAll", "ButtonHelp"; empty for anything else.
const char* ButtonObjectName(conv::MessageButton button);

class QtMessagePresenter : public conv::MessagePresenter {
public:
  // parent: the window the box is modal to (may be null).
  explicit QtMessagePresenter(QWidget* parent = nullptr) : parent_(parent) {}
  conv::ModalResult ShowMessage(std::string_view text, conv::MessageType type, uint32_t buttons) override;

private:
  QWidget* parent_;
};

// Places a dialog in the middle of the screen it will show on.
void CentreOnScreen(QWidget* window);

}  // namespace convqt
