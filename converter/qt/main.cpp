// AnkrumPro3DBConvert: the wizard that converts an Ankrum Pro 3 database
// into the backup archive Ankrum3.a4db.
//
// The library is bound first; the start-up routine runs before the window
// (and before the toolkit, so "-v" answers without a display); then the
// wizard window runs until it is closed.
#include <QString>
#include <memory>
#include <optional>

#include "application.h"
#include "form_main.h"
#include "form_rtli_error.h"
#include "library_binding.h"
#include "message_dialog.h"
#include "night_pictures.h"
#include "startup.h"
#include "vmlib/sysinfo.h"

namespace {

constexpr const char* kApplicationTitle = "Ankrum Pro 3 Database Converter";

// The toolkit, started when the first window is needed.
class LazyApplication {
public:
  LazyApplication(int& argc, char** argv) : argc_(argc), argv_(argv) {}
  convqt::TApplication& Get() {
    if (!application_) {
      application_ = std::make_unique<convqt::TApplication>(argc_, argv_);
      convqt::TApplication::setApplicationName(kApplicationTitle);
    }
    return *application_;
  }

private:
  int& argc_;
  char** argv_;
  std::unique_ptr<convqt::TApplication> application_;
};

// The start-up routine's message box and error dialog, shown once the
// toolkit runs.
class StartupPresenters : public conv::MessagePresenter, public conv::ErrorReportPresenter {
public:
  explicit StartupPresenters(LazyApplication& application) : application_(application) {}
  conv::ModalResult ShowMessage(std::string_view text, conv::MessageType type, uint32_t buttons) override {
    application_.Get();
    return convqt::QtMessagePresenter().ShowMessage(text, type, buttons);
  }
  void ShowErrorReport(const conv::ErrorDialogData& data) override {
    application_.Get();
    convqt::QtErrorReportPresenter().ShowErrorReport(data);
  }

private:
  LazyApplication& application_;
};

}  // namespace

int main(int argc, char** argv) {
  conv::LibraryBinding library;
  // The night-screen listener lives from the start to the end of the process.
  convqt::NightPictures nightPictures(GetNightScreen());
  LazyApplication application(argc, argv);
  StartupPresenters presenters(application);
  conv::StartupSettings settings;
  settings.messages = &presenters;
  settings.errorReports = &presenters;
  // Declared after the library: it leaves the exception handler before the
  // library is finalised.
  conv::StartupRoutine startup(settings);
  try {
    if (!startup.Run(conv::ArgumentsOf(argc, argv))) return startup.exitCode();
    convqt::TApplication& app = application.Get();
    convqt::TFormMain form(library.geodesy(), conv::WizardSettings{}, nightPictures,
                           QString::fromStdString(startup.programLine()));
    form.show();
    return app.exec();
  } catch (...) {
    // The start-up's own errors and a failing form creation: the error log
    // and the error dialog in a new instance, as for any other exception.
    convqt::ReportUnhandledException();
    return 1;
  }
}
