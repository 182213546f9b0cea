// The shared dialogs: the message box (types, buttons, languages, result),
// the folder dialog (start folder, buttons, new folders) and the pictures
// kept in step with the night screen.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "browse_folder_dialog.h"
#include "message_dialog.h"
#include "night_pictures.h"
#include "pictures.h"
#include "qt_test_support.h"
#include "support/test_support.h"
#include "vmlib/languages.h"
#include "vmlib/sysinfo.h"

namespace fs = std::filesystem;
using qttest::Child;

namespace {

// Converts a filesystem path to the QString form the dialogs take and return, so that expected and
// actual folders compare as the same text.
QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

// Average of red, green and blue over the opaque pixels.
double Brightness(const QImage& image) {
  // The sum and the pixel count build the mean over the three channels: one opaque pixel (30, 60,
  // 90) gives a sum of 180 and a count of 1, so the result is 180 / 3 = 60.
  double sum = 0;
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      // Skipping any pixel that is not fully opaque keeps transparent edges, whose colour is
      // arbitrary, out of the day and night comparisons.
      if (qAlpha(pixel) < 255) continue;
      sum += qRed(pixel) + qGreen(pixel) + qBlue(pixel);
      ++count;
    }
  // An image with no opaque pixel gives 0 instead of dividing by zero.
  return count > 0 ? sum / (3.0 * count) : 0;
}

}  // namespace

// Each slot exercises one dialog or picture behaviour against the Qt widgets; the slots share only
// the library scope and the language that init sets.
class TestDialogs : public QObject {
  Q_OBJECT

private:
  // Created once in initTestCase and released in cleanupTestCase, so the library stays up for
  // every test in between.
  std::unique_ptr<qttest::LibraryScope> library_;

private slots:
  void initTestCase() { library_ = std::make_unique<qttest::LibraryScope>(); }
  void cleanupTestCase() { library_.reset(); }
  // Dutch is the default for each test, which is why tests that never set a language expect Dutch
  // captions such as "Annuleren".
  void init() { SetCurrentLanguage(kLangDutch); }
  // Every dialog a test made must be gone by its end; a leftover top-level widget fails the test
  // that left it.
  void cleanup() { QCOMPARE(QApplication::topLevelWidgets().size(), 0); }

  // Eight rows: four message types times two languages, where the type number also indexes the
  // caption arrays, so the arrays follow the MessageType order.
  void messageBoxShowsTypeCaptionIconAndText_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("caption");
    const char* english[] = {"Warning", "Error", "Information", "Confirm"};
    const char* dutch[] = {"Waarschuwing", "Fout", "Informatie", "Bevestiging"};
    for (int type = 0; type < 4; ++type) {
      QTest::addRow("en %d", type) << int{kLangEnglish} << type << english[type];
      QTest::addRow("nl %d", type) << int{kLangDutch} << type << dutch[type];
    }
  }
  void messageBoxShowsTypeCaptionIconAndText() {
    QFETCH(int, language);
    QFETCH(int, type);
    QFETCH(QString, caption);
    SetCurrentLanguage(language);
    // The text uses CRLF line ends, and the label must show them as plain newlines with the empty
    // middle line kept.
    convqt::TMessageDialog box("First line\r\n\r\nThird line", static_cast<conv::MessageType>(type),
                               conv::kButtonOK);
    QCOMPARE(box.windowTitle(), caption);
    QCOMPARE(Child<QLabel>(&box, "Message")->text(), QString("First line\n\nThird line"));
    const QPixmap icon = Child<QLabel>(&box, "Image")->pixmap();
    QCOMPARE(icon.size(), QSize(32, 32));
    // More than 20 colours shows that a drawn icon is set rather than a flat or empty pixmap.
    QVERIFY(qttest::DistinctColours(icon.toImage()) > 20);
    // The box is laid out to its natural size before it is rendered, so the screenshot shows the
    // final layout.
    box.adjustSize();
    qttest::SaveScreenshot(qttest::Render(&box),
                           QString("message_%1_%2").arg(language == kLangDutch ? "nl" : "en").arg(type));
  }

  void messageBoxButtonsInBothLanguages_data() {
    QTest::addColumn<int>("button");
    for (int i = 0; i < conv::kMessageButtonCount; ++i) {
      // Bit i is the button's flag: i = 0 gives 1 and i = 3 gives 8. The row is named after the
      // button's object name.
      const auto button = static_cast<conv::MessageButton>(1u << i);
      QTest::newRow(convqt::ButtonObjectName(button)) << int(button);
    }
  }
  // Each of the eleven buttons shows the shared caption of its own kind in
  // both languages (the captions themselves are the core's), and pressing it
  // in a box that shows them all answers that button.
  void messageBoxButtonsInBothLanguages() {
    QFETCH(int, button);
    const auto which = static_cast<conv::MessageButton>(button);
    QVERIFY(QByteArray(convqt::ButtonObjectName(which)).startsWith("Button"));
    // All the button bits are set; with 11 buttons this is (1 << 11) - 1 = 0x7FF.
    constexpr uint32_t kAll = (1u << conv::kMessageButtonCount) - 1;
    for (const int32_t language : {kLangEnglish, kLangDutch}) {
      SetCurrentLanguage(language);
      // The answerer presses the given button in the next box and records each box shown, so one
      // ShowMessage gives exactly one record.
      qttest::MessageBoxAnswerer answerer(which);
      QWidget parent;
      convqt::QtMessagePresenter presenter(&parent);
      QCOMPARE(presenter.ShowMessage("Which one?", conv::MessageType::Confirm, kAll),
               conv::ModalResult(button));
      QCOMPARE(answerer.shown().size(), size_t{1});
      convqt::TMessageDialog box("Which one?", conv::MessageType::Confirm, kAll);
      const std::string_view caption = conv::MessageButtonCaption(which, language);
      QCOMPARE(Child<QPushButton>(&box, convqt::ButtonObjectName(which))->text(),
               QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
      // Because kAll is asked for, the box holds one push button per button kind and no others.
      QCOMPARE(box.findChildren<QPushButton*>().size(), qsizetype{conv::kMessageButtonCount});
    }
  }

  // Only the buttons asked for show, in the order of their bits; a box closed
  // without a button answers 0.
  void messageBoxShowsOnlyTheButtonsAskedFor() {
    // No is written first in the OR on purpose, so the layout cannot come from the argument order.
    convqt::TMessageDialog box("?", conv::MessageType::Confirm, conv::kButtonNo | conv::kButtonYes);
    box.adjustSize();
    const QList<QPushButton*> buttons = box.findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), qsizetype{2});
    auto* yes = Child<QPushButton>(&box, "ButtonYes");
    auto* no = Child<QPushButton>(&box, "ButtonNo");
    QVERIFY(yes != nullptr && no != nullptr);
    QVERIFY(yes->geometry().left() < no->geometry().left());
    // The first shown button is the default one.
    QVERIFY(yes->isDefault());

    // The watcher closes the box by reject, which is the path of a close without any button.
    const qttest::ModalWatcher watcher("MessageDialog",
                                       [](QWidget* shown) { static_cast<QDialog*>(shown)->reject(); });
    QCOMPARE(convqt::QtMessagePresenter().ShowMessage("?", conv::MessageType::Warning, conv::kButtonOK),
             conv::ModalResult{0});
  }

  void messageBoxIsCentredOnTheScreen() {
    QPoint centre;
    const qttest::ModalWatcher watcher("MessageDialog", [&centre](QWidget* shown) {
      centre = shown->frameGeometry().center();
      static_cast<QDialog*>(shown)->accept();
    });
    convqt::QtMessagePresenter().ShowMessage("A rather long line of text to give the box some width",
                                             conv::MessageType::Information, conv::kButtonOK);
    // The centre is taken from the available area, which excludes panels. One pixel of slack
    // allows for rounding when a size is odd.
    const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY2(std::abs(centre.x() - screen.x()) <= 1 && std::abs(centre.y() - screen.y()) <= 1,
             qPrintable(QString("%1,%2").arg(centre.x()).arg(centre.y())));
  }

  void folderDialogStartsAtTheNearestExistingFolder() {
    vmtest::TempDir temp;
    const fs::path deep = temp.path() / "a" / "b";
    fs::create_directories(deep);
    struct Case {
      fs::path remembered;
      fs::path start;
    };
    // Missing levels are climbed until an existing folder is found: two gone levels end at deep, a
    // trailing slash is dropped on the way up to "a", and a path with nothing existing ends at the
    // root.
    const Case cases[] = {
        {deep, deep},
        {deep / "gone" / "also gone", deep},
        {temp.path() / "a" / "missing/", temp.path() / "a"},
        {"/no such folder anywhere/x", "/"},
    };
    for (const Case& c : cases) QCOMPARE(convqt::StartFolder(Q(c.remembered)), Q(c.start));
    // An empty remembered folder starts at the user's home folder.
    QCOMPARE(convqt::StartFolder(QString()), QDir::homePath());
    // A file climbs to its folder.
    std::ofstream(deep / "file.txt") << "x";
    QCOMPARE(convqt::StartFolder(Q(deep / "file.txt")), Q(deep));
  }

  // OK and New folder are enabled only while the selected entry is an
  // existing folder; OK on a folder that has gone is refused; Cancel keeps
  // the folder chosen before.
  void folderDialogButtonsFollowTheSelection() {
    vmtest::TempDir temp;
    const fs::path chosen = temp.path() / "charts";
    fs::create_directories(chosen);
    convqt::TBrowseFolderDialog dialog;
    QCOMPARE(dialog.objectName(), QString("BrowseFolderDialog"));
    dialog.SetTitle("Selecteer doellocatie");
    // Only the "charts" part exists, so the tree is expected to open on chosen.
    dialog.SetFolder(Q(chosen / "2009" / "june"));  // remembered, since removed

    const qttest::ModalWatcher watcher("FormBrowseFolder", [&](QWidget* form) {
      QCOMPARE(form->windowTitle(), QString("Selecteer doellocatie"));
      auto* tree = Child<convqt::TShellTreeViewEx>(form, "ShellTreeView");
      auto* ok = Child<QPushButton>(form, "ButtonOK");
      auto* newFolder = Child<QPushButton>(form, "ButtonNewFolder");
      QCOMPARE(ok->text(), QString("OK"));
      QCOMPARE(newFolder->text(), QString("&Nieuwe map"));
      QCOMPARE(Child<QPushButton>(form, "ButtonCancel")->text(), QString("Annuleren"));
      QCOMPARE(tree->SelectedFolder(), Q(chosen));
      QVERIFY(ok->isEnabled() && newFolder->isEnabled());
      // The folder is deleted while it is still selected, so OK meets a folder that has gone.
      fs::remove(chosen);
      ok->click();  // the folder went after it was selected
      // The refused OK leaves the form open, and both buttons then turn disabled.
      QVERIFY(form->isVisible());
      QVERIFY(!ok->isEnabled() && !newFolder->isEnabled());
      QTest::mouseClick(Child<QPushButton>(form, "ButtonCancel"), Qt::LeftButton);
    });
    // Execute returns false on Cancel, and Folder still gives the remembered path, not the start
    // folder the tree opened on.
    QVERIFY(!dialog.Execute(nullptr));
    QCOMPARE(dialog.Folder(), Q(chosen / "2009" / "june"));
  }

  // New folder asks for a name (a free one proposed; a taken or impossible
  // one refused), makes the folder under the selected one and selects it.
  void folderDialogMakesNewFoldersAndReturnsTheSelection() {
    vmtest::TempDir temp;
    convqt::TBrowseFolderDialog dialog;
    dialog.SetFolder(Q(temp.path()));
    const qttest::ModalWatcher browse("FormBrowseFolder", [&](QWidget* form) {
      auto* tree = Child<convqt::TShellTreeViewEx>(form, "ShellTreeView");
      auto* newFolder = Child<QPushButton>(form, "ButtonNewFolder");
      {
        // The proposed name as it is.
        const qttest::ModalWatcher name("FormNewFolder", [](QWidget* ask) {
          QCOMPARE(Child<QLineEdit>(ask, "EditFolderName")->text(), QString("Nieuwe map"));
          QTest::mouseClick(Child<QPushButton>(ask, "ButtonOK"), Qt::LeftButton);
        });
        newFolder->click();
        QCOMPARE(name.handled(), 1);
      }
      QVERIFY(fs::is_directory(temp.path() / "Nieuwe map"));
      QCOMPARE(tree->SelectedFolder(), Q(temp.path() / "Nieuwe map"));
      // The parent is selected again so that the second new folder is made under temp and not
      // inside "Nieuwe map".
      QVERIFY(tree->SelectFolder(Q(temp.path())));
      {
        const qttest::ModalWatcher name("FormNewFolder", [](QWidget* ask) {
          auto* edit = Child<QLineEdit>(ask, "EditFolderName");
          auto* ok = Child<QPushButton>(ask, "ButtonOK");
          QCOMPARE(edit->text(), QString("Nieuwe map (2)"));  // the name is taken now
          // Refused names are an existing one, an empty one, one with a separator, a parent
          // reference and one of blanks only; OK stays disabled for each.
          for (const char* refused : {"Nieuwe map", "", "a/b", "..", "   "}) {
            edit->setText(refused);
            QVERIFY2(!ok->isEnabled(), refused);
          }
          edit->clear();
          QTest::keyClicks(edit, "Logbook 2009");
          QVERIFY(ok->isEnabled());
          // Return in the edit accepts the form just as OK does.
          QTest::keyClick(edit, Qt::Key_Return);
        });
        newFolder->click();
        QCOMPARE(name.handled(), 1);
      }
      QVERIFY(fs::is_directory(temp.path() / "Logbook 2009"));
      // Only the typed name is made; the proposed name is left unused.
      QVERIFY(!fs::exists(temp.path() / "Nieuwe map (2)"));
      QCOMPARE(tree->SelectedFolder(), Q(temp.path() / "Logbook 2009"));
      QTest::mouseClick(Child<QPushButton>(form, "ButtonOK"), Qt::LeftButton);
    });
    // OK on the browse form makes Execute return true, and Folder then gives the tree's selection.
    QVERIFY(dialog.Execute(nullptr));
    QCOMPARE(browse.handled(), 1);
    QCOMPARE(dialog.Folder(), Q(temp.path() / "Logbook 2009"));
  }

  // Shown pictures follow night mode: dimmed when it goes on, dimmed again
  // when the brightness changes, and the originals back when it goes off.
  void picturesFollowTheNightScreen() {
    CNightScreen* night = GetNightScreen();
    QVERIFY(night != nullptr);
    const QImage original = convqt::LoadPicture(convqt::Picture::HeaderImage);
    QCOMPARE(original.size(), QSize(48, 48));
    convqt::NightPictures pictures(night);
    QLabel label;
    pictures.Show(&label, original);
    const double day = Brightness(label.pixmap().toImage());
    // With night mode off, the shown picture has exactly the original brightness.
    QCOMPARE(day, Brightness(original));

    // The brightness is set before night mode is turned on, so turning it on applies 0.5 at once.
    night->SetBrightness(0.5f);
    night->SetActive(true);
    const double dimmed = Brightness(label.pixmap().toImage());
    // A factor of 0.5 must land between 40% and 60% of day: a day of 120 allows 48 to 72.
    QVERIFY(dimmed < day * 0.6 && dimmed > day * 0.4);
    // Pictures loaded while night mode is on come dimmed at once.
    QCOMPARE(Brightness(convqt::DimForNight(original)), dimmed);
    night->SetBrightness(0.25f);
    const double darker = Brightness(label.pixmap().toImage());
    // The label is updated when the brightness changes, with no new Show call; 0.25 halves the 0.5
    // result again.
    QVERIFY(darker < dimmed * 0.6 && darker > dimmed * 0.4);
    night->SetActive(false);
    // The conversion gives the pixmap's image the pixel format that the original is compared in.
    QCOMPARE(label.pixmap().toImage().convertToFormat(QImage::Format_ARGB32), original);
    QCOMPARE(convqt::DimForNight(original), original);
    // The shared night screen is left at brightness 0.5 for later tests.
    night->SetBrightness(0.5f);
  }

  void everyPictureIsDrawn() {
    // The header picture is 48 pixels square and each step picture is 31.
    const struct {
      convqt::Picture picture;
      int size;
    } pictures[] = {{convqt::Picture::HeaderImage, 48},
                    {convqt::Picture::Step1, 31},
                    {convqt::Picture::Step2, 31},
                    {convqt::Picture::Step3, 31},
                    {convqt::Picture::Step4, 31}};
    for (const auto& p : pictures) {
      const QImage image = convqt::LoadPicture(p.picture);
      QCOMPARE(image.size(), QSize(p.size, p.size));
      QVERIFY(qttest::DistinctColours(image) > 20);
      // Every picture must keep transparency, which the opaque-pixel filter in Brightness relies
      // on.
      QVERIFY(image.hasAlphaChannel());
    }
    QCOMPARE(convqt::StepPicture(1), convqt::Picture::Step1);
    QCOMPARE(convqt::StepPicture(3), convqt::Picture::Step3);
    QCOMPARE(convqt::StepPicture(4), convqt::Picture::Step4);
    // Step 0 gives the Step4 picture.
    QCOMPARE(convqt::StepPicture(0), convqt::Picture::Step4);
  }
};

// Creates the application object and runs every private slot in order, with init and cleanup
// around each one.
QTEST_MAIN(TestDialogs)
#include "dialogs_test.moc"
