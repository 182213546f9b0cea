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
#include <vector>

#include "library_binding.h"
#include "message_box.h"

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
  const std::vector<ShownMessage>& shown() const { return shown_; }
  void Clear() { shown_.clear(); }

private:
  void Poll();

  conv::MessageButton answer_;
  QTimer timer_;
  std::vector<ShownMessage> shown_;
};

// Runs action once the next modal dialog with the given object name shows,
// and closes the dialog if the action left it open; gives up after ten
// seconds.
void WhenModalShows(const char* objectName, std::function<void(QWidget*)> action);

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
