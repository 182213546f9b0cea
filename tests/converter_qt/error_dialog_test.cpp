// The error side of the wizard: the error dialog built from a report file
// (with and without a log, with and without a report address), the report
// mail offered from it, the "-exception" start that shows it, and the
// application's exception event that hands an exception from an event
// handler to the library's handler.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "application.h"
#include "form_rtli_error.h"
#include "qt_test_support.h"
#include "report_file.h"
#include "startup.h"
#include "support/test_support.h"
#include "vmlib/languages.h"

namespace fs = std::filesystem;
using qttest::Child;

namespace {

const char* const kLog =
    "Exception: Access violation\r\nat 0x00007F1234567890 in libvmlib.so\r\n\r\nStack:\r\n  "
    "0x00007F1234567890\r\n";

conv::ReportFileData Report(int32_t language, bool withLog, bool withAddress) {
  conv::ReportFileData report;
  report.language = language;
  report.exceptionName = "Access violation";
  report.message = "Access violation at address 0x0000000000000010: read of address 0x0000000000000010";
  report.logText = withLog ? kLog : "";
  report.errorLogPath = "";
  report.reportAddress = withAddress ? "support@example.org" : "";
  return report;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// An object whose handler of user events throws.
class Thrower : public QObject {
public:
  bool throwing = true;
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    if (throwing) throw std::runtime_error("The waypoint list is damaged.");
    return true;
  }
};

}  // namespace

class TestErrorDialog : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<qttest::LibraryScope> library_;

  // The "-exception" start of this build's wizard program, in this process:
  // its version record, the report file, the dialog; the file is gone after.
  void ShowThroughStartup(const fs::path& reportFile, const std::function<void(QWidget*)>& inspect) {
    convqt::QtErrorReportPresenter presenter;
    conv::StartupSettings settings;
    settings.errorReports = &presenter;
    settings.executablePath = VM_WIZARD_PATH;
    settings.versionOutput = nullptr;
    conv::StartupRoutine startup(settings);
    const qttest::ModalWatcher watcher("FormRTLIError", inspect);
    const std::string file = reportFile.string();
    const std::string_view args[] = {"-exception", file};
    QVERIFY(!startup.Run(args));
    QCOMPARE(startup.exitCode(), 0);
    QCOMPARE(watcher.handled(), 1);
    QVERIFY(!fs::exists(reportFile));
  }

private slots:
  void initTestCase() { library_ = std::make_unique<qttest::LibraryScope>(); }
  void cleanupTestCase() { library_.reset(); }
  void init() { SetCurrentLanguage(kLangDutch); }
  void cleanup() { QCOMPARE(QApplication::topLevelWidgets().size(), 0); }

  void dialogFromAReportFile_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("withLog");
    QTest::addColumn<bool>("withAddress");
    QTest::newRow("English, log, address") << int{kLangEnglish} << true << true;
    QTest::newRow("Dutch, log, address") << int{kLangDutch} << true << true;
    QTest::newRow("English, no log, no address") << int{kLangEnglish} << false << false;
    QTest::newRow("Dutch, no log, address") << int{kLangDutch} << false << true;
  }
  // The dialog speaks the failing instance's language, shows the memo only
  // with a log (the window shorter by it otherwise), and "Report error" only
  // with an address, "Close" moving right beside it.
  void dialogFromAReportFile() {
    QFETCH(int, language);
    QFETCH(bool, withLog);
    QFETCH(bool, withAddress);
    vmtest::TempDir temp;
    const fs::path file = temp.path() / "rtl1A2B.tmp";
    conv::WriteReportFile(file.string(), Report(language, withLog, withAddress));
    const QString tag = QString("error_dialog_%1%2%3")
                            .arg(language == kLangDutch ? "nl" : "en")
                            .arg(withLog ? "_log" : "")
                            .arg(withAddress ? "_address" : "");
    ShowThroughStartup(file, [&](QWidget* form) {
      const bool english = language == kLangEnglish;
      QCOMPARE(form->windowTitle(), QString(english ? "Error" : "Fout"));
      QCOMPARE(Child<QLabel>(form, "LabelException")->text(),
               QString(english ? "Exception:" : "Uitzondering:"));
      QCOMPARE(Child<QLabel>(form, "LabelIn")->text(), QString("In:"));
      QCOMPARE(Child<QLabel>(form, "LabelProgram")->text(), QString(english ? "Program:" : "Programma:"));
      QCOMPARE(Child<QLabel>(form, "LabelExceptionValue")->text(), QString("Access violation"));
      QCOMPARE(Child<QLabel>(form, "LabelInValue")->toolTip(), QString(VM_WIZARD_PATH));
      QCOMPARE(Child<QLabel>(form, "LabelProgramValue")->text(),
               QString("Ankrum Pro 3 Database Converter 1.0.1.0"));
      QCOMPARE(Child<QLabel>(form, "LabelMessageValue")->text(), Q(Report(language, false, false).message));
      QVERIFY(!Child<QLabel>(form, "ImageError")->pixmap().isNull());

      auto* memo = Child<QPlainTextEdit>(form, "MemoLog");
      QCOMPARE(memo != nullptr, withLog);
      if (withLog) {
        QVERIFY(memo->isReadOnly());
        QCOMPARE(memo->toPlainText(), Q(kLog).replace("\r\n", "\n"));
      }
      QCOMPARE(form->height(),
               withLog ? convqt::TFormRTLIError::kHeightWithLog : convqt::TFormRTLIError::kHeightWithoutLog);
      QVERIFY(convqt::TFormRTLIError::kHeightWithoutLog < convqt::TFormRTLIError::kHeightWithLog);

      auto* close = Child<QPushButton>(form, "ButtonClose");
      auto* report = Child<QPushButton>(form, "ButtonReportError");
      QCOMPARE(close->text(), QString(english ? "Close" : "Sluiten"));
      QCOMPARE(report != nullptr, withAddress);
      QCOMPARE(close->x(), withAddress ? 310 : 250);
      if (report != nullptr) {
        QCOMPARE(report->text(), QString(english ? "&Report error" : "Fout &rapporteren"));
        QVERIFY(report->geometry().right() < close->x());
      }

      const QImage picture = qttest::Render(form);
      qttest::SaveScreenshot(picture, tag);
      QVERIFY(qttest::DistinctColours(picture) > 40);
      QTest::mouseClick(close, Qt::LeftButton);
    });
    QCOMPARE(GetCurrentLanguage(), language);
  }

  // "Report error" asks first; No keeps the dialog, Yes offers the mail.
  // Without xdg-email the mail is saved as an .eml file, and the user is
  // told where; the dialog then closes.
  void reportErrorAsksAndSavesTheMail() {
    vmtest::TempDir temp;
    conv::ErrorDialogData data =
        conv::ErrorDialogFromReport(Report(kLangEnglish, true, true), "/usr/bin/AnkrumPro3DBConvert",
                                    "Ankrum Pro 3 Database Converter 1.0.1.0");
    conv::MailSendOptions mail;
    mail.searchPath = (temp.path() / "no mail program here").string();
    mail.saveFolder = temp.path().string();
    SetCurrentLanguage(kLangEnglish);
    convqt::TFormRTLIError form(data, mail);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    qttest::MessageBoxAnswerer answerer(conv::kButtonNo);
    answerer.SetBeforeAnswer([](QWidget* box) {
      if (box->windowTitle() == "Report error")
        qttest::SaveScreenshot(qttest::Render(box), "report_question_en");
    });
    QTest::mouseClick(Child<QPushButton>(&form, "ButtonReportError"), Qt::LeftButton);
    QCOMPARE(answerer.shown().size(), size_t{1});
    QCOMPARE(answerer.shown()[0].caption, QString("Report error"));
    QVERIFY(answerer.shown()[0].text.startsWith("Do you want to report this error"));
    QVERIFY(form.isVisible());
    QVERIFY(fs::is_empty(temp.path()));

    answerer.Clear();
    answerer.SetAnswer(conv::kButtonYes);
    QTest::mouseClick(Child<QPushButton>(&form, "ButtonReportError"), Qt::LeftButton);
    QCOMPARE(answerer.shown().size(), size_t{2});
    const fs::path saved = temp.path() / "error report.eml";
    QVERIFY(fs::is_regular_file(saved));
    QCOMPARE(answerer.shown()[1].caption, QString("Information"));
    QVERIFY(answerer.shown()[1].text.contains(Q(saved.string())));
    QVERIFY(answerer.shown()[1].text.contains("support@example.org"));
    std::ifstream eml(saved);
    const std::string content((std::istreambuf_iterator<char>(eml)), std::istreambuf_iterator<char>());
    QVERIFY(content.find("To: support@example.org") != std::string::npos);
    QVERIFY(content.find("Subject: ") != std::string::npos);
    QVERIFY(!form.isVisible());
  }

  // The application's exception event, the last resort for an exception
  // that leaves an event handler: it reaches the library's handler and the
  // program information's callback, which writes the error log and the
  // report file and restarts the program with it; the event loop survives.
  void exceptionLeavingAnEventIsReported() {
    vmtest::TempDir temp;
    qttest::RecordingProgInfo recording;
    conv::TProgInfo& progInfo = recording.progInfo();
    const fs::path log = temp.path() / "errorlog.errlog";
    progInfo.SetErrorLogPath(log.string());
    progInfo.SetReportAddress("support@example.org");

    Thrower thrower;
    QEvent event(QEvent::User);
    QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), false);

    QVERIFY(progInfo.exceptionHandled());
    QVERIFY(recording.terminated());
    QVERIFY(fs::is_regular_file(log));
    QVERIFY(!recording.reportFile().empty());
    const conv::ReportFileData report = conv::ReadReportFile(recording.reportFile());
    fs::remove(recording.reportFile());
    QCOMPARE(Q(report.exceptionName), QString("std::runtime_error"));
    QCOMPARE(Q(report.message), QString("The waypoint list is damaged."));
    QCOMPARE(Q(report.reportAddress), QString("support@example.org"));
    QCOMPARE(report.language, int32_t{kLangDutch});
    // Later events are handled as before.
    QEvent later(QEvent::User);
    thrower.throwing = false;
    QCOMPARE(QCoreApplication::sendEvent(&thrower, &later), true);
  }

  // The program itself: "-v" answers with the packed version and shows no
  // window; "-exception" without a file ends at once with 0.
  void programAnswersItsCommandLineWithoutAWindow() {
    struct Case {
      QStringList arguments;
      int exitCode;
      const char* output;
    };
    const Case cases[] = {
        {{"-V"}, 0x01000100 & 0xFF, "1.0.1.0 0x01000100\n"},
        {{"-exception"}, 0, ""},
        {{"-exception", "/no such folder/rtl0001.tmp"}, 0, ""},
    };
    for (const Case& c : cases) {
      QProcess program;
      // No display at all: these answers must not need one.
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.remove("QT_QPA_PLATFORM");
      environment.remove("DISPLAY");
      environment.remove("WAYLAND_DISPLAY");
      program.setProcessEnvironment(environment);
      program.start(VM_WIZARD_PATH, c.arguments);
      QVERIFY(program.waitForFinished(30000));
      QCOMPARE(program.exitStatus(), QProcess::NormalExit);
      QCOMPARE(program.exitCode(), c.exitCode);
      QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), QString(c.output));
    }
  }
};

int main(int argc, char** argv) {
  // The wizard's own application object, whose exception event is tested.
  convqt::TApplication application(argc, argv);
  TestErrorDialog test;
  return QTest::qExec(&test, argc, argv);
}
#include "error_dialog_test.moc"
