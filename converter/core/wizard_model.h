// The converter's wizard without its window: four pages, the texts each page
// shows, the checks made when a page is left, the choice of the old database
// and of the geodetic datum, the tracks folder, and the conversion run of the
// last page. Every decision is taken here; a front end (the Qt window, a
// test) shows what the model tells its observers and hands the user's
// actions in. Everything runs on one thread, the front end's.
//
//   page 1 Database ─Next─▶ page 2 Tracks ─Next─▶ page 3 Target ─Next─▶ page 4 Converting
//          ◀─Previous─────          ◀─Previous─────               (runs, then back to page 1)
//
// Next checks the page it leaves; a failed check shows its message, focuses
// the offending control and stays. Page 4 has no Next or Previous: showing it
// runs the conversion at once, and the run ends by showing page 1 again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_run.h"
#include "datum_selection.h"
#include "library_binding.h"
#include "message_box.h"
#include "run_observer.h"
#include "source_database.h"

namespace conv {

enum class WizardPage : int { Database = 1, Tracks = 2, Target = 3, Converting = 4 };

// The form's components that the model addresses. ControlName gives each
// one's component name, which the window uses as the widget's object name.
enum class FormControl : int {
  LabelHeader,
  LabelDescription,
  LabelStep1Database,
  EditAnkrumProDBPath,
  ButtonBrowseDB,
  ButtonLanguageDutch,
  ButtonLanguageEnglish,
  CheckBoxTracks,
  LabelStep2Text,
  LabelGeodeticDatum,
  ComboBoxGeodeticDatum,
  LabelStep3Target,
  EditTargetFolder,
  ButtonBrowseTarget,
  LabelPart,
  ProgressBarPart,
  LabelTotal,
  ProgressBarTotal,
  ButtonPrevious,
  ButtonNext,
  ButtonClose,
  OpenDialog,          // its title
  BrowseFolderDialog,  // its title
};
std::string_view ControlName(FormControl control);

// A caption, label text or dialog title.
struct ControlText {
  FormControl control;
  std::string text;  // UTF-8, in the current language
};

struct ButtonState {
  bool visible = false;
  bool enabled = true;
};

// Everything that showing a page sets. A control that texts does not name
// keeps the text it shows (ButtonClose's caption and the open dialog's title,
// for example, are set only on page 1).
struct PageView {
  WizardPage page = WizardPage::Database;  // the one panel shown; the others are hidden
  int stepImage = 1;                       // the picture "STEP_1" to "STEP_4"
  std::vector<ControlText> texts;
  ButtonState next;      // ButtonNext
  ButtonState previous;  // ButtonPrevious
};

// The window as the model sees it.
class WizardView {
public:
  virtual ~WizardView() = default;
  virtual void ShowPage(const PageView& view) = 0;
  // After a failed page check, on the control the message is about.
  virtual void FocusControl(FormControl control) = 0;
  // The whole form: disabled while a conversion runs.
  virtual void SetFormEnabled(bool enabled) = 0;
  // One control (ComboBoxGeodeticDatum follows CheckBoxTracks).
  virtual void SetControlEnabled(FormControl control, bool enabled) = 0;
  // The model put a path into EditAnkrumProDBPath (the default database, or
  // the one chosen in the open dialog).
  virtual void DatabasePathChanged(std::string_view path) = 0;
  // The model selected an entry of datumList() (-1: none).
  virtual void DatumSelectionChanged(int index) = 0;
};

struct WizardObservers {
  WizardView& view;
  MessagePresenter& messages;  // page checks, run messages, closing message
  ProgressDisplay& progress;   // page 4
  EventPump& events;           // during the run
};

struct WizardSettings {
  // Folder of the run's track files; empty: the library's temporary folder
  // (_GetTempDir) + "GPXTracks". It is emptied by Start and removed by Close.
  std::filesystem::path tracksFolder;
  // The database proposed on page 1; nullopt: DefaultDatabasePath() (the old
  // program's registry value, else its folder under Program Files).
  std::optional<std::filesystem::path> defaultDatabase;
  // Passed to the run (empty: DefaultImagesFolder()).
  std::filesystem::path imagesFolder;
  // Reader helper, limits and code page of every read of the old database.
  SourceOpenOptions source;
};

class WizardModel {
public:
  // Nothing is shown yet; geodesy must outlive the model, and so must the
  // observers. The datum list is filled here.
  WizardModel(const GeodesyGlobals& geodesy, WizardObservers observers, WizardSettings settings = {});
  // Removes the tracks folder if Close has not (a failure is ignored there).
  ~WizardModel();
  WizardModel(const WizardModel&) = delete;
  WizardModel& operator=(const WizardModel&) = delete;

  // The form's creation, once: the default database (put into the path when
  // the file exists, with its GPS datum preselected), page 1 shown, the
  // tracks folder emptied and made. Throws LibraryError when a file in an
  // old tracks folder cannot be made writable or deleted.
  void Start();
  // The form's destruction: removes the tracks folder with everything in it.
  // Throws LibraryError as Start. Safe to call twice.
  void Close();

  WizardPage currentPage() const { return page_; }
  // Shows a page (sets its texts and buttons); page 4 then runs the
  // conversion and ends on page 1 (or stays on page 4 when the database
  // cannot be read; only Close is left there).
  void ShowPage(WizardPage page);
  // ButtonNext: checks the current page and goes on; nothing on page 4. From
  // page 3 this runs the conversion and throws what the run throws (see
  // RunConversion); the form then stays disabled.
  void Next();
  // ButtonPrevious: back from page 2 or 3; no check; nothing elsewhere.
  void Previous();
  // The check made when a page is left; shows the message (error box, OK)
  // and focuses the control on failure. True for page 4.
  bool CheckPage(WizardPage page);

  // Page 1.
  const std::string& databasePath() const { return databasePath_; }
  // The user edited EditAnkrumProDBPath.
  void SetDatabasePath(std::string path);
  // The open dialog returned path: it goes into the edit box and its GPS
  // datum is preselected.
  void ChooseDatabase(std::string path);
  // Initial folder of the open dialog (the default database's folder, or
  // empty), its filter in the VCL form ("Ankrum 3 databases (*.mdb)|*.mdb").
  const std::string& openDialogFolder() const { return openDialogFolder_; }
  static std::string_view OpenDialogFilter();
  // ButtonLanguageDutch (2) and ButtonLanguageEnglish (1): the library's
  // current language changes and page 1 is shown again.
  void ChooseLanguage(int32_t language);

  // Page 2.
  bool convertTracks() const { return convertTracks_; }
  // CheckBoxTracks clicked: the datum list is enabled exactly when checked.
  void SetConvertTracks(bool convert);
  // The built-in datums, "name (code)", in the library's order.
  const std::vector<DatumEntry>& datumList() const { return datums_; }
  int datumSelection() const { return datumSelection_; }
  // The user picked an entry (-1: none).
  void SelectDatum(int index);
  // The datum of the selected entry, or null.
  const GeodeticDatum* selectedDatum() const;

  // Page 3.
  const std::string& targetFolder() const { return targetFolder_; }
  void SetTargetFolder(std::string folder);

  // Opens the database named by the path (its datum tables); false when it
  // cannot be read, leaving the connection closed. Never throws.
  bool Connect();
  bool connected() const { return source_.IsOpen(); }

  const std::filesystem::path& tracksFolder() const { return tracksFolder_; }
  // The result of the last run, if any.
  const std::optional<RunResult>& lastRun() const { return lastRun_; }

private:
  PageView ViewOf(WizardPage page) const;
  void PreselectGpsDatum();
  void Run();

  const GeodesyGlobals& geodesy_;
  WizardObservers observers_;
  WizardSettings settings_;
  std::filesystem::path tracksFolder_;
  bool tracksFolderMade_ = false;

  WizardPage page_ = WizardPage::Database;
  std::string databasePath_;
  std::string openDialogFolder_;
  bool convertTracks_ = true;
  std::vector<DatumEntry> datums_;
  int datumSelection_ = -1;
  std::string targetFolder_;
  SourceDatabase source_;
  std::optional<RunResult> lastRun_;
};

// The old program's database as the wizard proposes it: the registry value
// HKEY_CURRENT_USER "\Software\VB and VBA Program Settings\GPS\GPS"
// "Database" (a Windows path, mapped through the Wine prefix), or, when that
// key does not exist, the Program Files folder + "Ankrum Pro 3/gps.mdb".
// Empty when neither can be formed.
std::filesystem::path DefaultDatabasePath();

}  // namespace conv
