#include "application.h"

#include <unistd.h>

#include <cstdio>
#include <exception>

#include "vmlib/exceptions.h"

namespace convqt {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // Qt's event loop must not be unwound by an exception, so every handler's
  // exception stops here.
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportCurrentException();
    return false;
  }
}

void ReportCurrentException() noexcept {
  try {
    const std::exception_ptr current = std::current_exception();
    if (!current) return;
    CExceptionHandler* handler = ExceptionHandlerGet();
    if (ExceptionHandlerCatchCurrent(handler)) {
      handler->Report(static_cast<uint32_t>(gettid()));
      return;
    }
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "AnkrumPro3DBConvert: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "AnkrumPro3DBConvert: unknown exception\n");
    }
  } catch (...) {
    // Reporting itself failed; nothing is left that could tell the user.
  }
}

}  // namespace convqt
