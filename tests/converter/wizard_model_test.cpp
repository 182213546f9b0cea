// The wizard driven as its window drives it, with observers that record
// what they are told.
#include "wizard_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "conversion_fixture.h"
#include "library_binding.h"
#include "texts.h"
#include "tracks_folder.h"
#include "vmlib/languages.h"

namespace {

using namespace convtest;
using conv::FormControl;
using conv::WizardPage;

// Records each call the model makes on its view, in order, so tests can check which pages were
// shown and which controls were focused, enabled or changed.
class FakeView : public conv::WizardView {
public:
  void ShowPage(const conv::PageView& view) override { pages.push_back(view); }
  void FocusControl(FormControl control) override { focused.push_back(control); }
  void SetFormEnabled(bool enabled) override { formEnabled.push_back(enabled); }
  void SetControlEnabled(FormControl control, bool enabled) override {
    enabled_.emplace_back(control, enabled);
  }
  void DatabasePathChanged(std::string_view path) override { paths.emplace_back(path); }
  void DatumSelectionChanged(int index) override { selections.push_back(index); }

  // The text the last shown page set on a control, if any.
  std::optional<std::string> TextOf(FormControl control) const {
    // Looks only at the last page shown: a control that page did not set gives nullopt even when
    // an earlier page set it, which the tracks page check of the close button relies on.
    for (const conv::ControlText& t : pages.back().texts)
      if (t.control == control) return t.text;
    return std::nullopt;
  }

  std::vector<conv::PageView> pages;
  std::vector<FormControl> focused;
  std::vector<bool> formEnabled;
  std::vector<std::pair<FormControl, bool>> enabled_;
  std::vector<std::string> paths;
  std::vector<int> selections;
};

// Every test starts in Dutch; TearDown sets English back.
class Wizard : public LibraryTest {
protected:
  void SetUp() override { SetCurrentLanguage(kLangDutch); }
  void TearDown() override { SetCurrentLanguage(kLangEnglish); }

  // A model on the given default database (empty: none), its tracks folder
  // inside the test's folder.
  std::unique_ptr<conv::WizardModel> Make(const fs::path& defaultDatabase = {}) {
    // The tracks folder lies inside the test's folder, so the model's emptying and removing of it
    // touches nothing else.
    conv::WizardSettings settings;
    settings.tracksFolder = dir_.path() / "GPXTracks";
    settings.defaultDatabase = defaultDatabase;
    settings.imagesFolder = ImagesFolder();
    // The fake view serves as the first observer and the recorder as the other three; messages and
    // progress totals end up in the recorder.
    return std::make_unique<conv::WizardModel>(
        geodesy(), conv::WizardObservers{view_, recorder_, recorder_, recorder_}, settings);
  }
  // A database whose System names the datum of key gps.
  fs::path Database(int64_t gps, const char* name = "gps.mdb") {
    // System picks the GPS datum by key: key 2 names a datum that matches list entry EUR-A, while
    // key 3 matches no list entry. The database also holds one waypoint and one track with two
    // points.
    SourceRows sourceRows;
    sourceRows.datums.push_back({I(2), S("European 1950"), I(2), -87.0, -98.0, -121.0});
    sourceRows.datums.push_back({I(3), S("Harbour grid"), I(2), -87.5, 98.25, -121.0});
    sourceRows.ellipsoids.push_back({I(2), 6378388.0, 6356911.946});
    sourceRows.system = {{I(gps)}};
    sourceRows.waypoints = {{I(1), I(0), S("Harlingen"), 53.17, 5.41, I(0), I(0)}};
    sourceRows.tracks = {{I(1), S("Out")}};
    sourceRows.trackData = {{I(1), 40000.0, 53.0, 5.0}, {I(1), 40000.01, 53.01, 5.0}};
    return WriteSource(dir_.path() / name, sourceRows);
  }
  // The index of the list entry with this code, counted as in the model's datumList.
  int EntryOf(const conv::WizardModel& m, const char* code) const {
    return conv::FindDatumEntryByCode(m.datumList(), code);
  }
  // Gives empty text when nothing was shown, so a comparison with an expected message fails
  // plainly.
  std::string LastMessage() const { return recorder_.messages.empty() ? "" : recorder_.messages.back().text; }

  vmtest::TempDir dir_;
  FakeView view_;
  Recorder recorder_;
};

// Start shows page one once, in Dutch, with step image 1 and no Previous button; the datum list
// has 232 entries and tracks are on. With no default database, Next stays on page one, shows an
// error with OK and focuses the path edit.
TEST_F(Wizard, StartsOnPageOneInDutch) {
  auto m = Make();
  m->Start();
  ASSERT_EQ(view_.pages.size(), 1u);
  const conv::PageView& page = view_.pages[0];
  EXPECT_EQ(page.page, WizardPage::Database);
  EXPECT_EQ(page.stepImage, 1);
  EXPECT_TRUE(page.next.visible);
  EXPECT_TRUE(page.next.enabled);
  EXPECT_FALSE(page.previous.visible);
  EXPECT_EQ(view_.TextOf(FormControl::LabelHeader), "Database selectie");
  EXPECT_EQ(view_.TextOf(FormControl::ButtonNext), "Volgende");
  EXPECT_EQ(view_.TextOf(FormControl::ButtonClose), "Sluiten");
  EXPECT_EQ(view_.TextOf(FormControl::OpenDialog), "Selecteer een Ankrum Pro 3 database.");
  EXPECT_EQ(view_.TextOf(FormControl::ButtonLanguageDutch), "Nederlands");
  EXPECT_EQ(conv::WizardModel::OpenDialogFilter(), "Ankrum 3 databases (*.mdb)|*.mdb");
  EXPECT_EQ(m->datumList().size(), 232u);
  EXPECT_TRUE(m->convertTracks());
  // Without a default database the path stays empty and Next is refused.
  EXPECT_TRUE(m->databasePath().empty());
  EXPECT_TRUE(view_.paths.empty());
  m->Next();
  EXPECT_EQ(m->currentPage(), WizardPage::Database);
  EXPECT_EQ(LastMessage(), conv::Text(conv::TextId::NoDatabaseSelected));
  EXPECT_EQ(recorder_.messages.back().type, conv::MessageType::Error);
  EXPECT_EQ(recorder_.messages.back().buttons, conv::kButtonOK);
  EXPECT_EQ(view_.focused, (std::vector<FormControl>{FormControl::EditAnkrumProDBPath}));
  EXPECT_EQ(std::string(conv::ControlName(FormControl::EditAnkrumProDBPath)), "EditAnkrumProDBPath");
}

// Choosing a language redraws page one in it; German, which the converter lacks, falls back to
// English texts.
TEST_F(Wizard, LanguageButtonsShowPageOneAgain) {
  auto m = Make();
  m->Start();
  m->ChooseLanguage(kLangEnglish);
  EXPECT_EQ(m->currentPage(), WizardPage::Database);
  EXPECT_EQ(view_.pages.size(), 2u);
  EXPECT_EQ(view_.TextOf(FormControl::LabelHeader), "Database selection");
  EXPECT_EQ(view_.TextOf(FormControl::ButtonNext), "Next");
  EXPECT_EQ(GetCurrentLanguage(), kLangEnglish);
  // A language the converter does not speak shows English.
  m->ChooseLanguage(kLangGerman);
  EXPECT_EQ(view_.TextOf(FormControl::LabelHeader), "Database selection");
  m->ChooseLanguage(kLangDutch);
  EXPECT_EQ(view_.TextOf(FormControl::ButtonClose), "Sluiten");
}

// The default database fills the path, is reported to the view once, sets the open dialog's
// folder, connects, and preselects its GPS datum EUR-A.
TEST_F(Wizard, TheDefaultDatabaseIsProposedWithItsGpsDatum) {
  const fs::path database = Database(2);
  auto m = Make(database);
  m->Start();
  EXPECT_EQ(m->databasePath(), database.string());
  EXPECT_EQ(view_.paths, (std::vector<std::string>{database.string()}));
  EXPECT_EQ(m->openDialogFolder(), database.parent_path().string());
  EXPECT_EQ(m->datumSelection(), EntryOf(*m, "EUR-A"));
  EXPECT_EQ(view_.selections, (std::vector<int>{EntryOf(*m, "EUR-A")}));
  EXPECT_TRUE(m->connected());

  // A database whose GPS datum is defined by parameters clears the choice,
  // as does one that cannot be read (which also leaves no connection).
  m->ChooseDatabase(Database(3, "defined.mdb").string());
  EXPECT_EQ(m->datumSelection(), -1);
  std::ofstream(dir_.path() / "text.mdb") << "not a database";
  // WGE is selected first, so the clearing to -1 below shows up as a change.
  m->SelectDatum(EntryOf(*m, "WGE"));
  m->ChooseDatabase((dir_.path() / "text.mdb").string());
  EXPECT_EQ(m->datumSelection(), -1);
  EXPECT_FALSE(m->connected());
  EXPECT_EQ(view_.selections.back(), -1);
  EXPECT_EQ(m->databasePath(), (dir_.path() / "text.mdb").string());
}

// Next checks the page it leaves; a failing check keeps the page, shows the message and focuses
// the control at fault. Previous checks nothing.
TEST_F(Wizard, PagesAreCheckedWhenLeft) {
  auto m = Make(Database(3));
  m->Start();
  m->Previous();  // nothing on page 1
  EXPECT_EQ(m->currentPage(), WizardPage::Database);
  // A folder is no database.
  m->SetDatabasePath(dir_.path().string());
  // CheckPage alone reports false without moving.
  EXPECT_FALSE(m->CheckPage(WizardPage::Database));
  m->SetDatabasePath((dir_.path() / "gps.mdb").string());
  m->Next();
  ASSERT_EQ(m->currentPage(), WizardPage::Tracks);
  EXPECT_EQ(view_.pages.back().stepImage, 2);
  EXPECT_TRUE(view_.pages.back().previous.visible);
  EXPECT_EQ(view_.TextOf(FormControl::CheckBoxTracks), "Trajecten overnemen");
  EXPECT_FALSE(view_.TextOf(FormControl::ButtonClose).has_value()) << "set on page 1 only";

  // Tracks need a datum; the GPS datum of this database is no list entry.
  m->Next();
  EXPECT_EQ(m->currentPage(), WizardPage::Tracks);
  EXPECT_EQ(LastMessage(), conv::Text(conv::TextId::NoDatumSpecified));
  EXPECT_EQ(view_.focused.back(), FormControl::ComboBoxGeodeticDatum);
  // Without tracks no datum is needed; the list follows the check box.
  m->SetConvertTracks(false);
  EXPECT_EQ(view_.enabled_.back(), std::make_pair(FormControl::ComboBoxGeodeticDatum, false));
  EXPECT_TRUE(m->CheckPage(WizardPage::Tracks));
  m->SetConvertTracks(true);
  EXPECT_EQ(view_.enabled_.back(), std::make_pair(FormControl::ComboBoxGeodeticDatum, true));
  m->SelectDatum(EntryOf(*m, "WGE"));
  // Entry WGE resolves to the WGS84 datum of the geodesy data.
  EXPECT_EQ(m->selectedDatum(), geodesy().wgs84);
  m->Next();
  ASSERT_EQ(m->currentPage(), WizardPage::Target);
  EXPECT_EQ(view_.TextOf(FormControl::ButtonNext), "Converteren");
  EXPECT_EQ(view_.TextOf(FormControl::BrowseFolderDialog), "Selecteer doellocatie");

  // A folder that does not exist fails the target check.
  m->SetTargetFolder((dir_.path() / "missing").string());
  m->Next();
  EXPECT_EQ(m->currentPage(), WizardPage::Target);
  EXPECT_EQ(LastMessage(), conv::Text(conv::TextId::NoTargetFolder));
  EXPECT_EQ(view_.focused.back(), FormControl::EditTargetFolder);
  m->Previous();
  EXPECT_EQ(m->currentPage(), WizardPage::Tracks);
  m->Previous();
  EXPECT_EQ(m->currentPage(), WizardPage::Database);
  // The converting page has nothing to check, so CheckPage accepts it.
  EXPECT_TRUE(m->CheckPage(WizardPage::Converting));
}

// The third Next converts at once and the wizard returns to page one, so five pages are shown: the
// four steps and page one again. The form is disabled during the run and enabled after it, and one
// information message ends it.
TEST_F(Wizard, ConvertingRunsAndEndsOnPageOne) {
  SetCurrentLanguage(kLangEnglish);
  auto m = Make(Database(2));
  m->Start();
  fs::create_directories(dir_.path() / "target");
  m->SetTargetFolder((dir_.path() / "target").string());
  m->Next();
  m->Next();
  m->Next();
  ASSERT_EQ(view_.pages.size(), 5u);
  const conv::PageView& converting = view_.pages[3];
  EXPECT_EQ(converting.page, WizardPage::Converting);
  EXPECT_EQ(converting.stepImage, 4);
  EXPECT_FALSE(converting.next.visible);
  EXPECT_FALSE(converting.previous.visible);
  EXPECT_EQ(m->currentPage(), WizardPage::Database);
  EXPECT_EQ(view_.pages.back().page, WizardPage::Database);
  EXPECT_EQ(view_.formEnabled, (std::vector<bool>{false, true}));
  ASSERT_EQ(recorder_.messages.size(), 1u);
  EXPECT_EQ(recorder_.messages[0].type, conv::MessageType::Information);
  // The last progress total reported is 100.
  EXPECT_EQ(recorder_.total.back(), 100);
  ASSERT_TRUE(m->lastRun().has_value());
  EXPECT_EQ(m->lastRun()->outcome, conv::RunOutcome::Converted);
  EXPECT_TRUE(fs::exists(dir_.path() / "target" / "Ankrum3.a4db"));
  // The track file stays in the tracks folder until the wizard closes.
  EXPECT_TRUE(fs::exists(m->tracksFolder() / "Ankrum3Track (1).trk"));
  // Close removes the tracks folder together with the track file in it.
  m->Close();
  EXPECT_FALSE(fs::exists(m->tracksFolder()));
}

// An unreadable database fails only at conversion: the wizard stays on page four with the
// connect-failed message, the form is never disabled, and Next and Previous do nothing there.
TEST_F(Wizard, ADatabaseThatCannotBeReadLeavesPageFourWithClose) {
  std::ofstream(dir_.path() / "gps.mdb") << "not a database";
  auto m = Make(dir_.path() / "gps.mdb");
  m->Start();
  EXPECT_FALSE(m->connected());
  // Tracks are off, so page two needs no datum.
  m->SetConvertTracks(false);
  m->SetTargetFolder(dir_.path().string());
  m->Next();
  m->Next();
  m->Next();
  EXPECT_EQ(m->currentPage(), WizardPage::Converting);
  EXPECT_EQ(LastMessage(), conv::Text(conv::TextId::ConnectFailed));
  EXPECT_TRUE(view_.formEnabled.empty());
  EXPECT_EQ(m->lastRun()->outcome, conv::RunOutcome::NotConnected);
  m->Next();  // nothing on page 4
  m->Previous();
  EXPECT_EQ(m->currentPage(), WizardPage::Converting);
}

// A null in place of a waypoint coordinate makes the run throw SourceValueError out of Next; the
// page stays on converting, the form stays disabled and no target file is left.
TEST_F(Wizard, AFailingRunEscapesWithTheFormDisabled) {
  SourceRows sourceRows;
  sourceRows.waypoints = {{I(1), I(0), S("Broken"), kNull, 5.0, I(1), I(0)}};
  auto m = Make(WriteSource(dir_.path() / "gps.mdb", sourceRows));
  m->Start();
  m->SetTargetFolder(dir_.path().string());
  m->Next();
  m->Next();
  EXPECT_THROW(m->Next(), conv::SourceValueError);
  EXPECT_EQ(m->currentPage(), WizardPage::Converting);
  EXPECT_EQ(view_.formEnabled, (std::vector<bool>{false}));
  EXPECT_FALSE(fs::exists(dir_.path() / "Ankrum3.a4db"));
}

// The tracks folder is emptied at start and removed at the end; links in it
// go without what they point to.
TEST_F(Wizard, TheTracksFolderIsEmptiedAndRemoved) {
  // The folder is seeded with a nested read-only file, a hidden file and a link to a folder
  // outside it; Start must empty all of it without touching the link's target.
  const fs::path folder = dir_.path() / "GPXTracks";
  const fs::path outside = dir_.path() / "outside";
  fs::create_directories(folder / "sub" / "deeper");
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "the user's";
  std::ofstream(folder / "old.trk") << "x";
  std::ofstream(folder / "sub" / "deeper" / "locked.trk") << "x";
  // Only the file loses its write bits; the folders holding it stay writable, which is what
  // deleting it requires.
  fs::permissions(folder / "sub" / "deeper" / "locked.trk",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  fs::create_directory_symlink(outside, folder / "link");
  std::ofstream(folder / ".hidden") << "x";
  {
    auto m = Make();
    m->Start();
    EXPECT_EQ(m->tracksFolder(), folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    // A file made after Start is removed with the folder when the model is destroyed.
    std::ofstream(folder / "new.trk") << "x";
  }  // the destructor removes it
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));

  // A link where the folder should be goes; its target stays.
  fs::create_directory_symlink(outside, folder);
  // PrepareEmptyFolder replaces a link at the folder's path with a real empty folder.
  conv::PrepareEmptyFolder(folder);
  EXPECT_FALSE(fs::is_symlink(folder));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_EQ(conv::DefaultTracksFolder().filename(), "GPXTracks");
}

// The old program's registry value, else its folder under Program Files, in
// a Wine prefix made for the test.
TEST_F(Wizard, DefaultDatabaseComesFromTheRegistryOrProgramFiles) {
  // A prefix with drive_c, Program Files and a dosdevices link c: pointing to drive_c, through
  // which the registry path is resolved.
  const fs::path prefix = dir_.path() / "prefix";
  fs::create_directories(prefix / "drive_c" / "Program Files");
  fs::create_directories(prefix / "dosdevices");
  fs::create_directory_symlink(prefix / "drive_c", prefix / "dosdevices" / "c:");
  auto userReg = [&](const std::string& body) {
    std::ofstream(prefix / "user.reg")
        << "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21\n\n"
        << body;
  };
  // Saved here and restored at the end of the test.
  const char* old = std::getenv("WINEPREFIX");
  const std::string saved = old ? old : "";
  setenv("WINEPREFIX", prefix.c_str(), 1);

  // The value's C: path is mapped through dosdevices/c:, and its backslashes become path
  // separators.
  userReg(
      "[Software\\\\VB and VBA Program Settings\\\\GPS\\\\GPS] 1700000000\n"
      "\"Database\"=\"C:\\\\Data\\\\gps.mdb\"\n");
  EXPECT_EQ(conv::DefaultDatabasePath(), prefix / "dosdevices" / "c:" / "Data" / "gps.mdb");
  // A key without the value names no database.
  userReg("[Software\\\\VB and VBA Program Settings\\\\GPS\\\\GPS] 1700000000\n\"Other\"=\"x\"\n");
  EXPECT_EQ(conv::DefaultDatabasePath(), fs::path());
  // Without the key: the prefix's Program Files.
  userReg("[Software\\\\Other] 1700000000\n");
  EXPECT_EQ(conv::DefaultDatabasePath(), prefix / "drive_c" / "Program Files" / "Ankrum Pro 3" / "gps.mdb");
  // Without a prefix there is nothing to propose.
  setenv("WINEPREFIX", (dir_.path() / "no prefix").c_str(), 1);
  EXPECT_EQ(conv::DefaultDatabasePath(), fs::path());

  if (old != nullptr) {
    setenv("WINEPREFIX", saved.c_str(), 1);
  } else {
    unsetenv("WINEPREFIX");
  }
}

}  // namespace
