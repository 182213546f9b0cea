// The converter's message box as the core sees it: a type, a text and a set of
// buttons go out, the button the user pressed comes back. The wizard shows it
// as a dialog, the command line prints it, and tests answer it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace conv {

enum class MessageType : int { Warning = 0, Error = 1, Information = 2, Confirm = 3 };

// Buttons, combined as a bit set; the order is the order they are laid out in.
enum MessageButton : uint32_t {
  kButtonYes = 1u << 0,
  kButtonNo = 1u << 1,
  kButtonOK = 1u << 2,
  kButtonCancel = 1u << 3,
  kButtonAbort = 1u << 4,
  kButtonRetry = 1u << 5,
  kButtonIgnore = 1u << 6,
  kButtonAll = 1u << 7,
  kButtonNoToAll = 1u << 8,
  kButtonYesToAll = 1u << 9,
  kButtonHelp = 1u << 10,
};
inline constexpr int kMessageButtonCount = 11;

// The pressed button (one of MessageButton), or 0 when the box was closed
// without one.
using ModalResult = uint32_t;

class MessagePresenter {
public:
  virtual ~MessagePresenter() = default;
  // Shows text (UTF-8, lines separated by CR LF) and waits for an answer.
  virtual ModalResult ShowMessage(std::string_view text, MessageType type, uint32_t buttons) = 0;
};

// The caption of a message box of a type, and of a button ("&" marks the
// access key), in a language (1 English, 2 Dutch; others read as English).
std::string_view MessageTypeCaption(MessageType type, int32_t language);
std::string_view MessageButtonCaption(MessageButton button, int32_t language);

}  // namespace conv
