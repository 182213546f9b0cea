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
// the library's exception handler with the calling thread's id. Without a
// handler (the library is not initialised) the exception is written to
// standard error. Returns normally in every case.
void ReportCurrentException() noexcept;

}  // namespace convqt
