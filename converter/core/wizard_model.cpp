/*
 * Drives the converter's four-page wizard. WizardModel holds the chosen database, the tracks
 * option, the datum and the target folder, hands each page's texts and button states to the view,
 * and checks a page before Next moves on. Entering the converting page runs the conversion at
 * once, then returns to page 1 unless the database could not be read. Start must be called first:
 * it fills in a default database and empties the track folder, which Close or the destructor
 * deletes again.
 */
#include "wizard_model.h"

#include <array>
#include <system_error>

#include "texts.h"
#include "tracks_folder.h"
#include "vmlib/languages.h"

namespace conv {
namespace {

namespace fs = std::filesystem;

// The table is indexed by FormControl, so the names must stay in the enum's order; its size
// follows BrowseFolderDialog, the last control.
constexpr std::array<std::string_view, static_cast<size_t>(FormControl::BrowseFolderDialog) + 1>
    kControlNames = {
        "LabelHeader",
        "LabelDescription",
        "LabelStep1Database",
        "EditAnkrumProDBPath",
        "ButtonBrowseDB",
        "ButtonLanguageDutch",
        "ButtonLanguageEnglish",
        "CheckBoxTracks",
        "LabelStep2Text",
        "LabelGeodeticDatum",
        "ComboBoxGeodeticDatum",
        "LabelStep3Target",
        "EditTargetFolder",
        "ButtonBrowseTarget",
        "LabelPart",
        "ProgressBarPart",
        "LabelTotal",
        "ProgressBarTotal",
        "ButtonPrevious",
        "ButtonNext",
        "ButtonClose",
        "OpenDialog",
        "BrowseFolderDialog",
};

// The texts of the database's datum tables, all the GPS datum lookup needs.
const std::vector<std::string> kDatumTables = {"System", "Datums", "Ellipsoids"};

// The error_code overload keeps a path that cannot be examined from throwing; such a path reads as
// absent, as does an empty one.
bool IsExistingFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool IsExistingFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

}  // namespace

std::string_view ControlName(FormControl control) {
  const auto index = static_cast<size_t>(control);
  return index < kControlNames.size() ? kControlNames[index] : std::string_view{};
}

WizardModel::WizardModel(const GeodesyGlobals& geodesy, WizardObservers observers, WizardSettings settings)
    : geodesy_(geodesy), observers_(observers), settings_(std::move(settings)) {
  datums_ = BuiltInDatumList();
  // An empty tracks folder in the settings means the library's temporary folder + "GPXTracks".
  tracksFolder_ = settings_.tracksFolder.empty() ? DefaultTracksFolder() : settings_.tracksFolder;
}

WizardModel::~WizardModel() {
  try {
    // Close deletes only when Start made the folder, so a model that was never started leaves the
    // disk untouched.
    Close();
  } catch (...) {
    // The window is going; a file that cannot be deleted stays until the
    // next start empties the folder.
  }
}

void WizardModel::Start() {
  const fs::path defaultDatabase =
      settings_.defaultDatabase ? *settings_.defaultDatabase : DefaultDatabasePath();
  // A default database is taken only when it exists, and its folder becomes where the open dialog
  // starts; otherwise page 1 opens with no path.
  if (IsExistingFile(defaultDatabase.string())) {
    openDialogFolder_ = defaultDatabase.parent_path().string();
    databasePath_ = defaultDatabase.string();
    observers_.view.DatabasePathChanged(databasePath_);
    PreselectGpsDatum();
  }
  ShowPage(WizardPage::Database);
  // The folder is emptied after page 1 is shown. The flag is set only when that succeeded, so
  // Close never deletes a folder this model did not prepare.
  PrepareEmptyFolder(tracksFolder_);
  tracksFolderMade_ = true;
}

void WizardModel::Close() {
  if (!tracksFolderMade_) return;
  DeleteFolderTree(tracksFolder_);
  tracksFolderMade_ = false;
}

PageView WizardModel::ViewOf(WizardPage page) const {
  PageView view;
  view.page = page;
  view.stepImage = page == WizardPage::Database ? 1
                   : page == WizardPage::Tracks ? 2
                   : page == WizardPage::Target ? 3
                                                : 4;
  view.next = {true, true};
  view.previous = {false, true};
  auto add = [&view](FormControl control, TextId id) { view.texts.push_back({control, Text(id)}); };
  // On page 3 the Next button reads Convert, since pressing it starts the conversion.
  add(FormControl::ButtonNext, page == WizardPage::Target ? TextId::Convert : TextId::Next);
  add(FormControl::ButtonPrevious, TextId::Previous);
  switch (page) {
    case WizardPage::Database:
      add(FormControl::LabelHeader, TextId::Page1Header);
      add(FormControl::LabelDescription, TextId::Page1Description);
      add(FormControl::ButtonClose, TextId::Close);
      add(FormControl::ButtonBrowseDB, TextId::Browse);
      add(FormControl::LabelStep1Database, TextId::Step1Database);
      add(FormControl::OpenDialog, TextId::OpenDialogTitle);
      add(FormControl::ButtonLanguageDutch, TextId::LanguageDutch);
      add(FormControl::ButtonLanguageEnglish, TextId::LanguageEnglish);
      break;
    case WizardPage::Tracks:
      add(FormControl::LabelHeader, TextId::Page2Header);
      add(FormControl::LabelDescription, TextId::Page2Description);
      add(FormControl::CheckBoxTracks, TextId::ConvertTracks);
      add(FormControl::LabelStep2Text, TextId::Step2Text);
      add(FormControl::LabelGeodeticDatum, TextId::LabelDatum);
      // Pages 2 and 3 show Previous; page 4 hides both Next and Previous.
      view.previous.visible = true;
      break;
    case WizardPage::Target:
      add(FormControl::LabelHeader, TextId::Page3Header);
      add(FormControl::LabelDescription, TextId::Page3Description);
      add(FormControl::LabelStep3Target, TextId::Page3Header);
      add(FormControl::ButtonBrowseTarget, TextId::Browse);
      add(FormControl::BrowseFolderDialog, TextId::SelectTargetTitle);
      view.previous.visible = true;
      break;
    case WizardPage::Converting:
      add(FormControl::LabelHeader, TextId::Page4Header);
      add(FormControl::LabelDescription, TextId::Page4Description);
      add(FormControl::LabelTotal, TextId::Total);
      view.next.visible = false;
      view.previous.visible = false;
      break;
  }
  return view;
}

void WizardModel::ShowPage(WizardPage page) {
  page_ = page;
  observers_.view.ShowPage(ViewOf(page));
  // Showing the converting page runs the whole conversion inside this call, before ShowPage
  // returns.
  if (page == WizardPage::Converting) Run();
}

void WizardModel::Next() {
  if (page_ == WizardPage::Converting) return;
  if (!CheckPage(page_)) return;
  // Relies on the page enum being in wizard order: Database, Tracks, Target, Converting.
  ShowPage(static_cast<WizardPage>(static_cast<int>(page_) + 1));
}

void WizardModel::Previous() {
  // Page 1 has no page before it, and the converting page cannot be left backwards.
  if (page_ == WizardPage::Tracks || page_ == WizardPage::Target)
    ShowPage(static_cast<WizardPage>(static_cast<int>(page_) - 1));
}

bool WizardModel::CheckPage(WizardPage page) {
  TextId message;
  FormControl control;
  switch (page) {
    case WizardPage::Database:
      if (IsExistingFile(databasePath_)) return true;
      message = TextId::NoDatabaseSelected;
      control = FormControl::EditAnkrumProDBPath;
      break;
    case WizardPage::Tracks:
      // The datum check applies only when tracks are converted; any valid selection passes.
      if (!convertTracks_ || datumSelection_ >= 0) return true;
      message = TextId::NoDatumSpecified;
      control = FormControl::ComboBoxGeodeticDatum;
      break;
    case WizardPage::Target:
      if (IsExistingFolder(targetFolder_)) return true;
      message = TextId::NoTargetFolder;
      control = FormControl::EditTargetFolder;
      break;
    default:
      return true;
  }
  // A failed check shows an error with an OK button and puts the focus on the control to correct.
  observers_.messages.ShowMessage(Text(message), MessageType::Error, kButtonOK);
  observers_.view.FocusControl(control);
  return false;
}

// Unlike ChooseDatabase, this only stores the path: the view is not told and no datum is
// preselected.
void WizardModel::SetDatabasePath(std::string path) { databasePath_ = std::move(path); }

void WizardModel::ChooseDatabase(std::string path) {
  databasePath_ = std::move(path);
  observers_.view.DatabasePathChanged(databasePath_);
  PreselectGpsDatum();
}

std::string_view WizardModel::OpenDialogFilter() { return "Ankrum 3 databases (*.mdb)|*.mdb"; }

void WizardModel::ChooseLanguage(int32_t language) {
  SetCurrentLanguage(language);
  // Re-showing page 1 rebuilds its texts in the new language.
  ShowPage(WizardPage::Database);
}

void WizardModel::SetConvertTracks(bool convert) {
  convertTracks_ = convert;
  observers_.view.SetControlEnabled(FormControl::ComboBoxGeodeticDatum, convert);
}

void WizardModel::SelectDatum(int index) {
  // Any index outside the datum list clears the selection to -1, which keeps selectedDatum's
  // lookup in range.
  datumSelection_ = index >= 0 && static_cast<size_t>(index) < datums_.size() ? index : -1;
}

const GeodeticDatum* WizardModel::selectedDatum() const {
  return datumSelection_ >= 0 ? datums_[static_cast<size_t>(datumSelection_)].datum : nullptr;
}

void WizardModel::SetTargetFolder(std::string folder) { targetFolder_ = std::move(folder); }

bool WizardModel::Connect() {
  SourceOpenOptions options = settings_.source;
  // The source is opened with only the three datum tables, which is enough for the GPS datum
  // lookup.
  options.tables = kDatumTables;
  return source_.Open(databasePath_, options);
}

// The entry holding the database's GPS datum is selected; without one (the
// database cannot be read, has no GPS datum, or defines it by parameters)
// the selection is cleared, and the user chooses on page 2.
void WizardModel::PreselectGpsDatum() {
  int index = -1;
  if (Connect()) {
    try {
      SourceDatums datums(source_, geodesy_);
      // The current selection goes to GpsDatum before it is replaced by the result.
      index = FindDatumEntry(datums_, datums.GpsDatum(selectedDatum()));
    } catch (const std::exception&) {
      // Any failure while reading the datum tables clears the selection instead of reaching the
      // caller.
      index = -1;
    }
  }
  // The view is told the new index, -1 included, so its combo box matches the model.
  datumSelection_ = index;
  observers_.view.DatumSelectionChanged(index);
}

void WizardModel::Run() {
  RunSettings run;
  run.database = databasePath_;
  run.targetFolder = targetFolder_;
  run.convertTracks = convertTracks_;
  run.chosenDatum = selectedDatum();
  run.tracksFolder = tracksFolder_;
  run.imagesFolder = settings_.imagesFolder;
  run.source = settings_.source;
  WizardView& view = observers_.view;
  // The form-enable callback captures the view by reference; the final member is left empty.
  const RunObservers runObservers{observers_.progress,
                                  observers_.messages,
                                  observers_.events,
                                  [&view](bool enabled) { view.SetFormEnabled(enabled); },
                                  {}};
  // The previous run's result is released before the new run starts, so two results are never held
  // at once.
  lastRun_.reset();
  lastRun_ = RunConversion(run, geodesy_, runObservers);
  // A database that cannot be read leaves the wizard where it is, with only
  // Close to press.
  if (lastRun_->outcome != RunOutcome::NotConnected) ShowPage(WizardPage::Database);
}

}  // namespace conv
