#include "application.h"

#include <cstdio>
#include <exception>

#include "prog_info.h"

namespace convqt {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // Qt's event loop must not be unwound by an exception, so every handler's
  // exception stops here.
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportUnhandledException();
    return false;
  }
}

void ReportUnhandledException() noexcept {
  try {
    const std::exception_ptr current = std::current_exception();
    if (!current || conv::ReportCurrentException()) return;
    // No handler: the library is not (or no longer) initialised.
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
