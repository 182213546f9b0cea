// The wizard's application object. Its exception event: an exception that
// leaves an event handler is handed to the library's exception handler,
// which writes the error log and starts the error dialog through the
// converter's callback.
#pragma once

#include <QApplication>

namespace convqt {

class TApplication : public QApplication {
  Q_OBJECT
public:
  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

// Reports the exception being handled (call it inside a catch block) through
// the library's exception handler, which hands it to the program
// information's callback: error log, error dialog in a new instance, end of
// this one. Without a handler (the library is not initialised) the exception
// is written to standard error. Returns when the process goes on.
void ReportUnhandledException() noexcept;

// Runs an event handler of the converter's windows. An exception that leaves
// it is reported as above at once: it must not unwind through Qt's own code,
// which is not written for that (TApplication::notify is the last resort).
template <typename Handler>
void RunHandler(Handler&& handler) noexcept {
  try {
    handler();
  } catch (...) {
    ReportUnhandledException();
  }
}

}  // namespace convqt
