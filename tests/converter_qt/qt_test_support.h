// Helpers for the tests that drive the wizard's windows on the offscreen
// platform.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library_binding.h"
#include "message_box.h"
#include "prog_info.h"

namespace qttest {

// The library for one test program, in the languages and the start language
// (Dutch) that the start-up routine sets.
class LibraryScope {
public:
  LibraryScope();
  ~LibraryScope();
  const conv::GeodesyGlobals& geodesy() const { return binding_->geodesy(); }

private:
  std::unique_ptr<conv::LibraryBinding> binding_;
};

// The program information of the converter as the start-up routine makes
// it, registered with the library's exception handler, but recording the
// restart and the end of the process instead of doing them.
class RecordingProgInfo {
public:
  RecordingProgInfo();
  conv::TProgInfo& progInfo() { return *progInfo_; }
  // The report file the program would have been restarted with; empty
  // while no exception was reported.
  const std::string& reportFile() const { return reportFile_; }
  bool terminated() const { return terminated_; }

private:
  std::string reportFile_;
  bool terminated_ = false;
  std::unique_ptr<conv::TProgInfo> progInfo_;
};

// One message box as it was shown.
struct ShownMessage {
  QString caption;
  QString text;  // lines separated by "\n"
};

// Answers every message box (TMessageDialog) that shows while it lives by
// pressing one button, and records what each box said. Boxes are modal, so
// they are found by polling from the event loop they run.
class MessageBoxAnswerer : public QObject {
  Q_OBJECT
public:
  explicit MessageBoxAnswerer(conv::MessageButton answer = conv::kButtonOK);
  void SetAnswer(conv::MessageButton answer) { answer_ = answer; }
  // Called with each box before it is answered, while what is behind it is
  // still on screen.
  void SetBeforeAnswer(std::function<void(QWidget*)> beforeAnswer) {
    beforeAnswer_ = std::move(beforeAnswer);
  }
  const std::vector<ShownMessage>& shown() const { return shown_; }
  void Clear() { shown_.clear(); }

private:
  void Poll();

  conv::MessageButton answer_;
  std::function<void(QWidget*)> beforeAnswer_;
  QTimer timer_;
  std::vector<ShownMessage> shown_;
};

// While it lives, hands each modal dialog with the given object name that
// shows to action, then closes the dialog if the action left it open (a
// failed check returns early; the test must not wait for the dialog for
// ever).
class ModalWatcher : public QObject {
  Q_OBJECT
public:
  ModalWatcher(const char* objectName, std::function<void(QWidget*)> action);
  int handled() const { return handled_; }

private:
  void Poll();

  QString objectName_;
  std::function<void(QWidget*)> action_;
  QTimer timer_;
  int handled_ = 0;
};

// A child by object name, or null.
template <typename T = QWidget>
T* Child(const QObject* parent, const char* name) {
  return parent->findChild<T*>(QString::fromLatin1(name));
}

// The widget drawn into an image at its own size.
QImage Render(QWidget* widget);
// Number of distinct colours, a rough measure that a picture holds more than
// a blank background.
int DistinctColours(const QImage& image);
// Saves image as PNG under the build folder's "screenshots" folder (created
// when missing) and returns the path.
std::filesystem::path SaveScreenshot(const QImage& image, const QString& name);

}  // namespace qttest
