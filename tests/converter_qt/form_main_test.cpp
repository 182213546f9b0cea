// Drives the wizard window as a user would: texts and languages, the page
// checks with their messages and focus, the navigation edges, the browse
// dialogs and complete conversions, with pictures of every page saved for
// people to look at.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "browse_folder_dialog.h"
#include "form_main.h"
#include "jetwrite/jet_description.h"
#include "night_pictures.h"
#include "qt_test_support.h"
#include "report_file.h"
#include "support/test_support.h"
#include "texts.h"
#include "vmlib/errors.h"
#include "vmlib/languages.h"
#include "vmlib/sysinfo.h"

namespace fs = std::filesystem;
using conv::TextId;
using qttest::Child;

namespace {

// A small old database: two types, three waypoints in one group, a route
// over them, one track, and WGS 84 as the GPS datum.
constexpr const char* kDatabase = R"({
  "tables": [
    { "name": "Waypoint types",
      "columns": [ {"name": "Type", "type": "long"}, {"name": "Description", "type": "text", "length": 50},
                   {"name": "Icon", "type": "text"} ],
      "rows": [ [1, "Harbour", null], [2, "Buoy", null] ] },
    { "name": "Waypoint groups",
      "columns": [ {"name": "Group", "type": "long"}, {"name": "Description", "type": "text", "length": 50} ],
      "rows": [ [1, "Wadden Sea"] ] },
    { "name": "Waypoints",
      "columns": [ {"name": "Waypoint", "type": "long"}, {"name": "Type", "type": "long"},
                   {"name": "Description", "type": "text", "length": 50}, {"name": "Latitude", "type": "double"},
                   {"name": "Longitude", "type": "double"}, {"name": "Datum", "type": "long"},
                   {"name": "Group", "type": "long"} ],
      "rows": [ [1, 1, "Harlingen", 53.174722, 5.412778, 0, 1],
                [2, 2, "Blauwe Slenk 2", 53.218333, 5.321667, 0, 1],
                [3, 1, "Terschelling West", 53.359722, 5.218333, 0, 1] ] },
    { "name": "Routes",
      "columns": [ {"name": "Route", "type": "long"}, {"name": "Description", "type": "text", "length": 50} ],
      "rows": [ [1, "Harlingen - Terschelling"] ] },
    { "name": "Route points",
      "columns": [ {"name": "Route", "type": "long"}, {"name": "Waypoint", "type": "long"} ],
      "rows": [ [1, 1], [1, 2], [1, 3] ] },
    { "name": "Tracks",
      "columns": [ {"name": "Track", "type": "long"}, {"name": "Description", "type": "text", "length": 50} ],
      "rows": [ [1, "Vlieland trip"] ] },
    { "name": "Track data",
      "columns": [ {"name": "Track", "type": "long"}, {"name": "Date", "type": "datetime"},
                   {"name": "Latitude", "type": "double"}, {"name": "Longitude", "type": "double"} ],
      "rows": [ [1, "2009-06-01 10:00", 53.17, 5.41], [1, "2009-06-01 10:05", 53.19, 5.38],
                [1, "2009-06-01 10:10", 53.22, 5.33], [1, "2009-06-01 10:15", 53.26, 5.27] ] },
    { "name": "Datums",
      "columns": [ {"name": "Datum", "type": "long"}, {"name": "Description", "type": "text", "length": 50},
                   {"name": "Ellipse", "type": "long"}, {"name": "x", "type": "double"},
                   {"name": "y", "type": "double"}, {"name": "z", "type": "double"} ],
      "rows": [ [1, "WGS-84", 1, 0.0, 0.0, 0.0] ] },
    { "name": "Ellipsoids",
      "columns": [ {"name": "Ellipse", "type": "long"}, {"name": "Majoraxis", "type": "double"},
                   {"name": "Minoraxis", "type": "double"} ],
      "rows": [ [1, 6378137.0, 6356752.314245] ] },
    { "name": "System", "columns": [ {"name": "GPS datum", "type": "long"} ], "rows": [ [1] ] }
  ] })";

// Builds the text the window should show for a language, a text id and its arguments.
// Carriage-return line feeds become "\n" so that comparisons with label and message-box text,
// which hold "\n"-separated lines, match.
QString Expected(int32_t language, TextId id, std::initializer_list<std::string_view> args = {}) {
  return QString::fromStdString(conv::TextIn(language, id, args)).replace("\r\n", "\n");
}

// Only Dutch gets "nl"; every other language, English included, gets "en". The tag is appended to
// screenshot names and target folders so the two data rows of completeConversion do not overwrite
// each other's files.
QString LanguageTag(int32_t language) { return language == kLangDutch ? "nl" : "en"; }

}  // namespace

// Each test slot gets a fresh window in Dutch, opened by init and destroyed by cleanup. The
// library, the temporary folder, the database file and the pictures are made once in initTestCase
// and shared by all slots.
class TestFormMain : public QObject {
  Q_OBJECT

private:
  // Must outlive every form, since each form is built from its geodesy globals; it is released
  // last in cleanupTestCase.
  std::unique_ptr<qttest::LibraryScope> library_;
  std::unique_ptr<vmtest::TempDir> temp_;
  // Passed by reference to each form, so it is kept until cleanupTestCase, after cleanup has
  // already destroyed the last form.
  std::unique_ptr<convqt::NightPictures> pictures_;
  std::unique_ptr<convqt::TFormMain> form_;
  // The database built from kDatabase, written once and read by every test that gets past page 1.
  fs::path database_;

  // Stops the whole run with qFatal instead of returning null, so a renamed widget fails at once
  // with its name rather than crashing on a null pointer later.
  template <typename T = QWidget>
  T* Get(const char* name) {
    T* widget = Child<T>(form_.get(), name);
    if (widget == nullptr) qFatal("the window has no %s", name);
    return widget;
  }
  // Reads the page from the form's model, not from which panel is visible, so page checks do not
  // depend on drawing.
  conv::WizardPage Page() { return form_->model().currentPage(); }
  // Labels and buttons both have text() but no common class for it, so a label is tried first. A
  // name that is neither a label nor a button ends in Get's qFatal.
  QString Text(const char* name) {
    if (auto* label = Child<QLabel>(form_.get(), name)) return label->text();
    return Get<QAbstractButton>(name)->text();
  }
  void Click(const char* name) {
    auto* button = Get<QAbstractButton>(name);
    // A check box takes clicks on its box and text only, at its left.
    const QPoint at = qobject_cast<QCheckBox*>(button) != nullptr ? QPoint(8, button->height() / 2)
                                                                  : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
  }
  // Selecting all and pressing Delete empties the box first, so the typed text replaces what was
  // there. keyClicks sends one key press per character, so the form's edit handlers run as for a
  // user.
  void Type(const char* name, const QString& text) {
    auto* edit = Get<QLineEdit>(name);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  // Picks the datum list's entry of a code as a user would, by typing in the
  // closed list.
  void ChooseDatum(const char* code) {
    const auto& list = form_->model().datumList();
    // A negative index means no entry has that code, which fails the test here before any typing.
    const int index = conv::FindDatumEntryByCode(list, code);
    QVERIFY(index >= 0);
    auto* combo = Get<QComboBox>("ComboBoxGeodeticDatum");
    // Key presses go to the focused widget; in a closed, non-editable combo box, typing an entry's
    // text selects it by keyboard search.
    combo->setFocus();
    QTest::keyClicks(combo, QString::fromStdString(list[static_cast<size_t>(index)].text));
    // Checks that the model followed the combo box, not only the widget's current index.
    QCOMPARE(form_->model().datumSelection(), index);
  }
  void Screenshot(const QString& name) {
    const QImage image = qttest::Render(form_.get());
    qttest::SaveScreenshot(image, name);
    // A window is more than its background: pictures, texts, controls.
    QVERIFY2(qttest::DistinctColours(image) > 40, qPrintable(name));
    // The header picture is drawn at the top right.
    const QImage header = image.copy(kHeaderPictureLeft, 1, 48, 48);
    QVERIFY2(qttest::DistinctColours(header) > 20, qPrintable(name + ": header picture"));
  }
  // 48 is the header picture's width, leaving one pixel at the right edge; for the 492-pixel width
  // the frame test expects, the left edge is 492 - 48 - 1 = 443.
  static constexpr int kHeaderPictureLeft = convqt::kFormMainWidth - 48 - 1;

  conv::WizardSettings Settings() {
    conv::WizardSettings settings;
    settings.tracksFolder = temp_->path() / "tracks";
    // A path under a folder that does not exist, so no default database is offered and page 1
    // starts with an empty path box.
    settings.defaultDatabase = temp_->path() / "no such folder" / "gps.mdb";
    settings.imagesFolder = fs::path(VM_IMAGES_DIR);
    return settings;
  }
  void Open(const conv::WizardSettings& settings) {
    // The old window is destroyed before the new one is built, so two forms never exist together
    // and cleanup's count of top-level widgets holds.
    form_.reset();
    form_ =
        std::make_unique<convqt::TFormMain>(library_->geodesy(), settings, *pictures_, "Converter 1.0.1.0");
    form_->show();
    // Focus checks and key events need a shown, active window, so Open waits for both before a
    // test starts.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  }
  // Pages 1 to 3 filled in by typing, tracks left out.
  void FillInPages(const fs::path& database, const fs::path& target) {
    // Unchecking the tracks box, which starts checked, means no datum is needed. The wizard ends
    // on the target page with Next reading the Convert text, so the caller's next click starts the
    // run.
    Type("EditAnkrumProDBPath", QString::fromStdString(database.string()));
    Click("ButtonNext");
    Click("CheckBoxTracks");
    Click("ButtonNext");
    Type("EditTargetFolder", QString::fromStdString(target.string()));
  }

private slots:
  void initTestCase() {
    library_ = std::make_unique<qttest::LibraryScope>();
    temp_ = std::make_unique<vmtest::TempDir>();
    database_ = temp_->path() / "gps.mdb";
    // The database is built in memory from the JSON description and written as raw bytes.
    const std::vector<uint8_t> bytes = jetwrite::DatabaseFromDescription(kDatabase).Build();
    std::ofstream(database_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    pictures_ = std::make_unique<convqt::NightPictures>(GetNightScreen());
  }

  void init() {
    // Dutch is set before each window opens, so a test that switched to English does not leave the
    // next test in English.
    SetCurrentLanguage(kLangDutch);
    Open(Settings());
  }

  void cleanup() {
    // The form is destroyed before counting, so only windows and dialogs left over from the test
    // remain to be counted.
    form_.reset();
    // Every dialog of a test is gone with it.
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);
  }

  void cleanupTestCase() {
    // Released in reverse order of creation: the pictures, then the library that the forms
    // depended on.
    pictures_.reset();
    library_.reset();
  }

  void windowHasTheDesignedFrame() {
    QCOMPARE(form_->size(), QSize(492, 291));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    QVERIFY(!(form_->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));
    for (const char* name : {"PanelHeader",
                             "ImageStep",
                             "LabelHeader",
                             "LabelDescription",
                             "ImageHeader",
                             "BevelLineheader",
                             "PanelWizardPage1",
                             "LabelStep1Database",
                             "EditAnkrumProDBPath",
                             "ButtonBrowseDB",
                             "ButtonLanguageDutch",
                             "ButtonLanguageEnglish",
                             "PanelWizardPage2",
                             "CheckBoxTracks",
                             "LabelStep2Text",
                             "LabelGeodeticDatum",
                             "ComboBoxGeodeticDatum",
                             "PanelWizardPage3",
                             "LabelStep3Target",
                             "EditTargetFolder",
                             "ButtonBrowseTarget",
                             "PanelWizardPageProgress",
                             "LabelPart",
                             "ProgressBarPart",
                             "LabelTotal",
                             "ProgressBarTotal",
                             "PanelButtons",
                             "Bevel1",
                             "LabelCompany",
                             "ButtonPrevious",
                             "ButtonNext",
                             "ButtonClose"})
      QVERIFY2(Child(form_.get(), name) != nullptr, name);
    for (const char* name : {"ButtonPrevious", "ButtonNext", "ButtonClose"})
      QCOMPARE(Get(name)->size(), QSize(100, 25));
    QCOMPARE(Get("PanelHeader")->geometry(), QRect(0, 0, 492, 50));
    QCOMPARE(Get("PanelButtons")->geometry(), QRect(0, 291 - 45, 492, 45));
    QCOMPARE(Get<QLabel>("ImageHeader")->pixmap().size(), QSize(48, 48));
    QCOMPARE(Get<QLabel>("ImageStep")->pixmap().size(), QSize(31, 31));
    QVERIFY(!Get("LabelCompany")->isEnabled());
    QVERIFY(Get<QCheckBox>("CheckBoxTracks")->isChecked());
    QVERIFY(!Get<QComboBox>("ComboBoxGeodeticDatum")->isEditable());
    // More than 200 entries shows that the datum list was filled from the library, not left empty.
    QVERIFY(Get<QComboBox>("ComboBoxGeodeticDatum")->count() > 200);
    // No default database: the path box starts empty.
    QCOMPARE(Get<QLineEdit>("EditAnkrumProDBPath")->text(), QString());
  }

  void startsInDutchAndSwitchesLanguageOnPage1() {
    struct Expectation {
      int32_t language;
      const char* button;  // pressed first; null: the start
    };
    // The steps run in order on one window: the start, then English, then back to Dutch, each
    // checked on the same set of texts.
    for (const Expectation& step :
         {Expectation{kLangDutch, nullptr}, Expectation{kLangEnglish, "ButtonLanguageEnglish"},
          Expectation{kLangDutch, "ButtonLanguageDutch"}}) {
      if (step.button != nullptr) Click(step.button);
      QCOMPARE(Page(), conv::WizardPage::Database);
      QCOMPARE(Text("LabelHeader"), Expected(step.language, TextId::Page1Header));
      QCOMPARE(Text("LabelDescription"), Expected(step.language, TextId::Page1Description));
      QCOMPARE(Text("ButtonNext"), Expected(step.language, TextId::Next));
      QCOMPARE(Text("ButtonClose"), Expected(step.language, TextId::Close));
      QCOMPARE(Text("ButtonBrowseDB"), Expected(step.language, TextId::Browse));
      // The open dialog exists as a hidden child before it is shown, and its title follows the
      // language switch.
      QCOMPARE(Get<QFileDialog>("OpenDialog")->windowTitle(),
               Expected(step.language, TextId::OpenDialogTitle));
      QCOMPARE(Text("ButtonLanguageDutch"), QString("Nederlands"));
      QCOMPARE(Text("ButtonLanguageEnglish"), QString("English"));
      QVERIFY(Get("PanelWizardPage1")->isVisible());
      QVERIFY(!Get("ButtonPrevious")->isVisible());
    }
    // Literal Dutch strings pin the final language independently of TextIn, so Expected and the
    // window cannot agree on the wrong language.
    QCOMPARE(Text("LabelHeader"), QString("Database selectie"));
    QCOMPARE(Text("ButtonNext"), QString("Volgende"));
  }

  // Next is refused on pages 1 to 3 with the page's message in an error box,
  // the focus on the control at fault and the page kept; what is wrong is
  // each time one of the cases a user meets.
  void nextRefusedWithMessageAndFocus() {
    // Created before any click, so its timer polls from inside each error box's modal loop and
    // answers it.
    qttest::MessageBoxAnswerer answerer;
    struct Refusal {
      conv::WizardPage page;
      std::function<void()> makeWrong;
      TextId message;
      const char* focus;
    };
    const QString aFile = QString::fromStdString(database_.string());
    const QString aFolder = QString::fromStdString(temp_->path().string());
    // The loop only moves forward through the wizard, so the refusals are listed in page order; an
    // entry for an earlier page after a later one would fail the page check.
    const Refusal refusals[] = {
        {conv::WizardPage::Database, [] {}, TextId::NoDatabaseSelected, "EditAnkrumProDBPath"},
        {conv::WizardPage::Database, [&] { Type("EditAnkrumProDBPath", aFolder); },
         TextId::NoDatabaseSelected, "EditAnkrumProDBPath"},
        {conv::WizardPage::Tracks, [] {}, TextId::NoDatumSpecified, "ComboBoxGeodeticDatum"},
        {conv::WizardPage::Target, [] {}, TextId::NoTargetFolder, "EditTargetFolder"},
        {conv::WizardPage::Target, [&] { Type("EditTargetFolder", aFile); }, TextId::NoTargetFolder,
         "EditTargetFolder"},
    };
    for (const Refusal& refusal : refusals) {
      // Reach the page with everything before it right.
      if (Page() == conv::WizardPage::Database && refusal.page != conv::WizardPage::Database) {
        Type("EditAnkrumProDBPath", aFile);
        Click("ButtonNext");
      }
      if (Page() == conv::WizardPage::Tracks && refusal.page == conv::WizardPage::Target) {
        Click("CheckBoxTracks");  // no tracks: no datum needed
        QVERIFY(!Get("ComboBoxGeodeticDatum")->isEnabled());
        Click("ButtonNext");
      }
      QCOMPARE(Page(), refusal.page);
      refusal.makeWrong();
      // Next holds the focus before the click, so the focus check proves the form moved it to the
      // control at fault.
      Get("ButtonNext")->setFocus();
      // Cleared so that only the boxes from this click are counted.
      answerer.Clear();
      Click("ButtonNext");
      QCOMPARE(answerer.shown().size(), size_t{1});
      // The Dutch caption of the error box, since the window is in Dutch.
      QCOMPARE(answerer.shown()[0].caption, QString("Fout"));
      QCOMPARE(answerer.shown()[0].text, Expected(kLangDutch, refusal.message));
      QCOMPARE(Page(), refusal.page);
      // The window gets the focus back when it is active again after the
      // box; the offscreen platform has no window manager that activates it.
      QCOMPARE(form_->focusWidget(), Get(refusal.focus));
      form_->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(form_.get()));
      QVERIFY2(Get(refusal.focus)->hasFocus(), refusal.focus);
    }
  }

  void previousOnPage1DoesNothingAndGoesBackElsewhere() {
    qttest::MessageBoxAnswerer answerer;
    auto* previous = Get<QPushButton>("ButtonPrevious");
    QVERIFY(!previous->isVisible());
    previous->click();  // even a click that reaches it
    QCOMPARE(Page(), conv::WizardPage::Database);
    Type("EditAnkrumProDBPath", QString::fromStdString(database_.string()));
    Click("ButtonNext");
    Click("CheckBoxTracks");
    Click("ButtonNext");
    QCOMPARE(Page(), conv::WizardPage::Target);
    // On the target page, Next reads the Convert text; going back restores the Next text.
    QCOMPARE(Text("ButtonNext"), QString("Converteren"));
    Click("ButtonPrevious");
    QCOMPARE(Page(), conv::WizardPage::Tracks);
    QCOMPARE(Text("ButtonNext"), QString("Volgende"));
    Click("ButtonPrevious");
    QCOMPARE(Page(), conv::WizardPage::Database);
    QVERIFY(answerer.shown().empty());
  }

  void checkBoxTracksEnablesTheDatumList() {
    Type("EditAnkrumProDBPath", QString::fromStdString(database_.string()));
    Click("ButtonNext");
    auto* combo = Get<QComboBox>("ComboBoxGeodeticDatum");
    QVERIFY(combo->isEnabled());
    Click("CheckBoxTracks");
    QVERIFY(!combo->isEnabled());
    // The check box drives the model as well as the combo box's enabled state.
    QVERIFY(!form_->model().convertTracks());
    Click("CheckBoxTracks");
    QVERIFY(combo->isEnabled());
    QVERIFY(form_->model().convertTracks());
  }

  // A file that is not an Access database passes page 1 (it exists) but the
  // run cannot read it: its message, and page 4 with only Close, where Next
  // does nothing.
  void unreadableDatabaseStopsOnPage4() {
    qttest::MessageBoxAnswerer answerer;
    const fs::path notADatabase = temp_->path() / "notes.mdb";
    // Text content under a database file name: the file exists, so page 1 accepts it.
    std::ofstream(notADatabase) << "not an Access database\n";
    FillInPages(notADatabase, temp_->path());
    Click("ButtonNext");
    QCOMPARE(answerer.shown().size(), size_t{1});
    QCOMPARE(answerer.shown()[0].text, Expected(kLangDutch, TextId::ConnectFailed));
    QCOMPARE(Page(), conv::WizardPage::Converting);
    QVERIFY(!Get("ButtonNext")->isVisible());
    QVERIFY(!Get("ButtonPrevious")->isVisible());
    QVERIFY(Get("ButtonClose")->isVisible());
    QVERIFY(form_->isEnabled());
    // click() reaches the hidden button; the page stays the same and no second box appears.
    Get<QPushButton>("ButtonNext")->click();
    QCOMPARE(Page(), conv::WizardPage::Converting);
    QCOMPARE(answerer.shown().size(), size_t{1});
    // A failed connection writes no archive into the target folder.
    QVERIFY(!fs::exists(temp_->path() / "Ankrum3.a4db"));
    Click("ButtonClose");
    QVERIFY(!form_->isVisible());
  }

  // A run that throws (here: the default type's pictures are missing) goes
  // to the library's exception handler and the program information's
  // callback, which writes the report for the error dialog and ends the
  // program; the form stays disabled but may still be closed.
  void aFailingRunIsReportedThroughTheExceptionHandler() {
    conv::WizardSettings settings = Settings();
    // A folder that does not exist, so the run fails on a missing picture.
    settings.imagesFolder = temp_->path() / "no pictures";
    Open(settings);
    // Made after Open and alive during the run, so the exception handler calls its recording
    // actions instead of restarting or ending the process.
    const qttest::RecordingProgInfo recording;
    qttest::MessageBoxAnswerer answerer;
    const fs::path target = temp_->path() / "target failing";
    fs::create_directories(target);
    FillInPages(database_, target);
    Click("ButtonNext");

    QVERIFY(recording.terminated());
    // The failure goes through the report file, not through a message box.
    QVERIFY(answerer.shown().empty());
    QVERIFY(!recording.reportFile().empty());
    const conv::ReportFileData report = conv::ReadReportFile(recording.reportFile());
    // Removed so that the report does not stay in the shared temporary folder.
    fs::remove(recording.reportFile());
    // The message in the report is the library's text for the error that the run raised.
    QCOMPARE(QString::fromStdString(report.message), QString(ErrorToStr(0x15)));
    QCOMPARE(Page(), conv::WizardPage::Converting);
    QVERIFY(!form_->isEnabled());
    QVERIFY(!fs::exists(target / "Ankrum3.a4db"));
    // close() works even though the form is disabled.
    form_->close();
    QVERIFY(!form_->isVisible());
  }

  void completeConversion_data() {
    QTest::addColumn<int>("language");
    // Each row runs completeConversion once on a fresh window.
    QTest::newRow("Dutch") << int{kLangDutch};
    QTest::newRow("English") << int{kLangEnglish};
  }

  // Through the four pages with the browse dialogs, as a user converts:
  // every page is saved as a picture, the run ends with the success message
  // naming the archive, the archive is on disk, and the wizard is back on
  // page 1.
  void completeConversion() {
    QFETCH(int, language);
    const QString tag = LanguageTag(language);
    // The Dutch row starts in Dutch from init, so only the English row presses a language button.
    if (language == kLangEnglish) Click("ButtonLanguageEnglish");
    Screenshot("page1_empty_" + tag);

    const QString databasePath = QString::fromStdString(database_.string());
    // Set up before the click, since the dialog's exec blocks until it closes; the watcher acts
    // from inside that modal loop.
    const qttest::ModalWatcher openDialog("OpenDialog", [databasePath, language](QWidget* dialog) {
      QCOMPARE(dialog->windowTitle(), Expected(language, TextId::OpenDialogTitle));
      QCOMPARE(static_cast<QFileDialog*>(dialog)->nameFilters(), QStringList{"Ankrum 3 databases (*.mdb)"});
      // The file name box found by object name among the dialog's own widgets; Return accepts the
      // typed path.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name != nullptr);
      name->setText(databasePath);
      QTest::keyClick(name, Qt::Key_Return);
    });
    Click("ButtonBrowseDB");
    // Exactly one dialog with that name was shown and handled.
    QCOMPARE(openDialog.handled(), 1);
    QCOMPARE(Get<QLineEdit>("EditAnkrumProDBPath")->text(), databasePath);
    Screenshot("page1_" + tag);
    Click("ButtonNext");
    QCOMPARE(Page(), conv::WizardPage::Tracks);
    QCOMPARE(Text("LabelHeader"), Expected(language, TextId::Page2Header));
    QCOMPARE(Text("CheckBoxTracks"), Expected(language, TextId::ConvertTracks));
    // The database's GPS datum is proposed; the user takes another.
    const auto& datums = form_->model().datumList();
    // The proposed entry is the one with code "WGE", taken from the database's GPS datum setting.
    QCOMPARE(Get<QComboBox>("ComboBoxGeodeticDatum")->currentIndex(),
             conv::FindDatumEntryByCode(datums, "WGE"));
    // A datum different from the proposed one, so the test shows the choice reaches the model.
    ChooseDatum("EUR-A");
    Screenshot("page2_" + tag);
    Click("ButtonNext");

    // One target folder per language row, so the English row cannot find the Dutch row's archive.
    const fs::path target = temp_->path() / ("target " + tag.toStdString());
    fs::create_directories(target);
    const QString targetPath = QString::fromStdString(target.string());
    QCOMPARE(Page(), conv::WizardPage::Target);
    QCOMPARE(Text("LabelStep3Target"), Expected(language, TextId::Page3Header));
    QCOMPARE(Text("ButtonNext"), Expected(language, TextId::Convert));
    const qttest::ModalWatcher folderDialog("FormBrowseFolder", [targetPath, language](QWidget* dialog) {
      QCOMPARE(dialog->windowTitle(), Expected(language, TextId::SelectTargetTitle));
      auto* tree = Child<convqt::TShellTreeViewEx>(dialog, "ShellTreeView");
      // Returns false when the tree cannot reach the folder, which fails the check inside the
      // dialog.
      QVERIFY(tree->SelectFolder(targetPath));
      QTest::mouseClick(Child<QPushButton>(dialog, "ButtonOK"), Qt::LeftButton);
    });
    Click("ButtonBrowseTarget");
    QCOMPARE(folderDialog.handled(), 1);
    QCOMPARE(Get<QLineEdit>("EditTargetFolder")->text(), targetPath);
    Screenshot("page3_" + tag);

    // The run: the success box shows while page 4 is still on screen.
    qttest::MessageBoxAnswerer answerer;
    // Filled by the before-answer callback; it stays empty if no box appears, which the has_value
    // check catches.
    std::optional<QImage> page4;
    QString totalLabel;
    // Runs while the success box is modal, so the render shows page 4 with its progress before the
    // wizard goes back to page 1.
    answerer.SetBeforeAnswer([&](QWidget*) {
      page4 = qttest::Render(form_.get());
      totalLabel = Text("LabelTotal");
    });
    // The click returns only after the run has finished and the success box has been answered.
    Click("ButtonNext");
    QVERIFY(page4.has_value());
    qttest::SaveScreenshot(*page4, "page4_" + tag);
    QCOMPARE(totalLabel, Expected(language, TextId::Total));

    const fs::path archive = target / "Ankrum3.a4db";
    QCOMPARE(answerer.shown().size(), size_t{1});
    QCOMPARE(answerer.shown()[0].text,
             Expected(language, TextId::Converted, {(target.string() + "/").c_str()}) + "Ankrum3.a4db");
    std::ifstream written(archive, std::ios::binary);
    // Reads the first 13 bytes, the length of the expected header string; a shorter file makes
    // read fail.
    std::string magic(13, '\0');
    QVERIFY(written.read(magic.data(), 13));
    QCOMPARE(magic, std::string("Ankrum4Backup"));
    QCOMPARE(Get<QProgressBar>("ProgressBarTotal")->value(), 100);
    // After success the wizard returns to page 1 and is enabled again.
    QCOMPARE(Page(), conv::WizardPage::Database);
    QVERIFY(form_->isEnabled());
    QCOMPARE(Text("LabelHeader"), Expected(language, TextId::Page1Header));
  }
};

// Creates the application and runs the private slots in declaration order, with init and cleanup
// around each test.
QTEST_MAIN(TestFormMain)
#include "form_main_test.moc"
