// The terminal side of ankrum3-convert: the progress of a run (a redrawn bar
// on a terminal, plain lines otherwise) and the messages the core shows.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "message_box.h"
#include "run_observer.h"

namespace conv::cli {

class Console : public ProgressDisplay, public MessagePresenter, public EventPump {
public:
  // Messages of errors and warnings go to err, information to out; progress
  // goes to err (a bar when terminal is true, lines otherwise) unless quiet.
  Console(std::ostream& out, std::ostream& err, bool terminal, bool quiet);

  void SetPartLabel(std::string_view text) override;
  void SetPartProgress(int percent) override;
  void SetTotalProgress(int percent) override;
  ModalResult ShowMessage(std::string_view text, MessageType type, uint32_t buttons) override;
  void ProcessPendingEvents() override {}

  // Ends the bar's line, so that what follows starts on a line of its own.
  void EndProgress();
  // A line for the user on the error stream, after the bar.
  void Error(std::string_view text);

private:
  void Redraw();

  std::ostream& out_;
  std::ostream& err_;
  bool terminal_;
  bool quiet_;
  bool barShown_ = false;
  std::string label_;
  int part_ = -1;
  int total_ = -1;
};

// Texts of the core use CR LF between lines; a terminal wants LF.
std::string TerminalLines(std::string_view text);

}  // namespace conv::cli
