/*
 * Shows a run's progress on the error stream and routes the core's messages. On a terminal, Redraw
 * rewrites a single line with the part bar, the total bar and the part label. Elsewhere, only
 * label changes and nonzero total percentages are printed, each as a line. Error and ShowMessage
 * call EndProgress first, so their text starts on a line of its own. The setters ignore repeated
 * values, so unchanged progress causes no redraw.
 */
#include "cli_console.h"

#include "texts.h"

namespace conv::cli {
namespace {

constexpr int kBarWidth = 20;

std::string Bar(int percent) {
  // Integer division rounds down, so 57% fills 11 of the 20 cells.
  const int filled = percent * kBarWidth / 100;
  return "[" + std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(kBarWidth - filled), ' ') + "]";
}

std::string Percent(int percent) {
  std::string p = std::to_string(percent) + "%";
  // Pads to four columns, so 5% prints as two spaces then "5%", keeping what follows aligned.
  return std::string(p.size() < 4 ? 4 - p.size() : 0, ' ') + p;
}

}  // namespace

std::string TerminalLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops only the CR of a CR LF pair; a lone CR is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

Console::Console(std::ostream& out, std::ostream& err, bool terminal, bool quiet)
    : out_(out), err_(err), terminal_(terminal), quiet_(quiet) {}

void Console::SetPartLabel(std::string_view text) {
  if (label_ == text) return;
  label_ = std::string(text);
  // A new part starts from 0, so its bar is drawn empty.
  part_ = 0;
  if (quiet_) return;
  if (terminal_) {
    Redraw();
  } else {
    err_ << label_ << '\n' << std::flush;
  }
}

void Console::SetPartProgress(int percent) {
  if (percent == part_) return;
  part_ = percent;
  if (!quiet_ && terminal_) Redraw();
}

void Console::SetTotalProgress(int percent) {
  if (percent == total_) return;
  total_ = percent;
  if (quiet_) return;
  if (terminal_) {
    Redraw();
  } else if (percent > 0) {
    err_ << Text(TextId::Total) << ' ' << percent << "%\n" << std::flush;
  }
}

void Console::Redraw() {
  // part_ and total_ start at -1 before any progress is set and are drawn as 0.
  const int part = part_ < 0 ? 0 : part_;
  const int total = total_ < 0 ? 0 : total_;
  // Carriage return and erase-line redraw the bar in place.
  err_ << "\r\033[K" << Bar(part) << ' ' << Percent(part) << "  " << Text(TextId::Total) << ' ' << Bar(total)
       << ' ' << Percent(total) << "  " << label_ << std::flush;
  barShown_ = true;
}

void Console::EndProgress() {
  if (barShown_) err_ << '\n' << std::flush;
  barShown_ = false;
}

void Console::Error(std::string_view text) {
  EndProgress();
  err_ << TerminalLines(text) << '\n' << std::flush;
}

ModalResult Console::ShowMessage(std::string_view text, MessageType type, uint32_t) {
  if (type == MessageType::Information || type == MessageType::Confirm) {
    if (!quiet_) {
      EndProgress();
      out_ << TerminalLines(text) << '\n' << std::flush;
    }
  } else {
    Error(text);
  }
  return kButtonOK;
}

}  // namespace conv::cli
