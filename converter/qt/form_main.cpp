/*
 * Builds the converter's main window and binds it to conv::WizardModel. The window serves as the
 * model's view, progress display and event pump, and messages_ shows its messages. The constructor
 * creates the components, then the model, fills the datum box and connects the signals before
 * Start, which already calls back into the window. User actions go through RunHandler to the
 * model, and the model's calls come back as ShowPage, FocusControl and the other view methods,
 * which only set widgets. running_ and closed_ make closing wait while a conversion runs and make
 * the model's Close run only once.
 */
#include "form_main.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

#include "application.h"
#include "browse_folder_dialog.h"
#include "form_font.h"
#include "night_pictures.h"
#include "pictures.h"
#include "qt_text.h"
#include "vmlib/languages.h"

namespace convqt {

// Turns a VCL filter into Qt name filters by reading the parts as text and pattern pairs; an odd
// trailing part with no pattern is dropped.
QStringList NameFiltersOf(std::string_view vclFilter) {
  const QStringList parts = FromUtf8(vclFilter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    // VCL separates patterns with ';' and Qt with spaces, so "*.txt;*.log" becomes "*.txt *.log".
    patterns.replace(';', ' ');
    // Qt reads the patterns from the parentheses of the text.
    const QString text = parts[i];
    // "Databases (*.mdb)" with "*.mdb" is kept as it is; "Databases" becomes "Databases (*.mdb)".
    filters << (text.contains('(' + patterns + ')') ? text : text + " (" + patterns + ')');
  }
  return filters;
}

TFormMain::TFormMain(const conv::GeodesyGlobals& geodesy, conv::WizardSettings settings,
                     NightPictures& pictures, const QString& programLine, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      pictures_(pictures),
      messages_(this) {
  setObjectName("FormMain");
  setFont(FormFont());
  setWindowTitle(QCoreApplication::applicationName());
  setFixedSize(kFormMainWidth, kFormMainHeight);
  // c_ must be filled before the model exists, because Start reaches ShowPage, which uses c_'s
  // panels and buttons.
  c_ = CreateFormMainComponents(this);
  c_.LabelCompany->setText(programLine);
  pictures_.Show(c_.ImageHeader, LoadPicture(Picture::HeaderImage));
  c_.OpenDialog->setNameFilters(NameFiltersOf(conv::WizardModel::OpenDialogFilter()));

  model_ = std::make_unique<conv::WizardModel>(geodesy, conv::WizardObservers{*this, messages_, *this, *this},
                                               std::move(settings));
  // The model fills its datum list in its constructor, so the box is ready before Start preselects
  // an entry through DatumSelectionChanged.
  FillDatumList();
  ConnectEvents();
  model_->Start();
  // Without a default database the dialog opens in the home folder rather
  // than wherever the program was started from.
  const QString openFolder = FromUtf8(model_->openDialogFolder());
  c_.OpenDialog->setDirectory(openFolder.isEmpty() ? QDir::homePath() : openFolder);
  CentreOnScreen(this);
}

TFormMain::~TFormMain() = default;

void TFormMain::FillDatumList() {
  // The blocker keeps clear, addItem and setCurrentIndex from emitting the combo box's change
  // signals while the list is rebuilt.
  const QSignalBlocker quiet(c_.ComboBoxGeodeticDatum);
  c_.ComboBoxGeodeticDatum->clear();
  for (const conv::DatumEntry& entry : model_->datumList())
    c_.ComboBoxGeodeticDatum->addItem(FromUtf8(entry.text));
  // Entry i of the box is entry i of datumList(), so the model's index, or -1 for none, applies
  // directly.
  c_.ComboBoxGeodeticDatum->setCurrentIndex(model_->datumSelection());
}

// Every event goes to its handler through RunHandler, so that what a handler
// throws reaches the application's exception handling straight away.
void TFormMain::ConnectEvents() {
  // The member pointer is captured by value, so each connection calls its own handler.
  const auto on = [this](QAbstractButton* button, void (TFormMain::*handler)()) {
    connect(button, &QAbstractButton::clicked, this,
            [this, handler] { RunHandler([&] { (this->*handler)(); }); });
  };
  on(c_.ButtonNext, &TFormMain::ButtonNextClick);
  on(c_.ButtonPrevious, &TFormMain::ButtonPreviousClick);
  on(c_.ButtonClose, &TFormMain::ButtonCloseClick);
  on(c_.ButtonBrowseDB, &TFormMain::ButtonBrowseDBClick);
  on(c_.ButtonBrowseTarget, &TFormMain::ButtonBrowseTargetClick);
  on(c_.ButtonLanguageDutch, &TFormMain::ButtonLanguageDutchClick);
  on(c_.ButtonLanguageEnglish, &TFormMain::ButtonLanguageEnglishClick);
  connect(c_.CheckBoxTracks, &QCheckBox::clicked, this,
          [this](bool checked) { RunHandler([&] { CheckBoxTracksClick(checked); }); });
  // What the user types or picks goes to the model at once, so its checks
  // see what the window shows.
  connect(c_.EditAnkrumProDBPath, &QLineEdit::textEdited, this,
          [this](const QString& text) { RunHandler([&] { model_->SetDatabasePath(ToUtf8(text)); }); });
  connect(c_.EditTargetFolder, &QLineEdit::textEdited, this,
          [this](const QString& text) { RunHandler([&] { model_->SetTargetFolder(ToUtf8(text)); }); });
  // activated fires only for the user's pick, so the setCurrentIndex in DatumSelectionChanged does
  // not come back into SelectDatum.
  connect(c_.ComboBoxGeodeticDatum, &QComboBox::activated, this,
          [this](int index) { RunHandler([&] { model_->SelectDatum(index); }); });
}

void TFormMain::ButtonNextClick() {
  // From page 3 this runs the conversion, and the window may not close
  // under it. However the run ends the window may close again: after an
  // exception the form stays disabled (the exception goes on to the
  // application's handling), and closing is then the user's only way out.
  running_ = model_->currentPage() == conv::WizardPage::Target;
  // The guard's destructor clears running_ both on return and while an exception unwinds.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{running_};
  model_->Next();
}

void TFormMain::ButtonPreviousClick() { model_->Previous(); }

void TFormMain::ButtonCloseClick() { close(); }

void TFormMain::ButtonBrowseDBClick() {
  // Setting the path in the edit box is left to the model, which does it through
  // DatabasePathChanged.
  if (c_.OpenDialog->exec() != QDialog::Accepted) return;
  const QStringList chosen = c_.OpenDialog->selectedFiles();
  if (!chosen.isEmpty()) model_->ChooseDatabase(ToUtf8(chosen.first()));
}

void TFormMain::ButtonBrowseTargetClick() {
  if (!c_.BrowseFolderDialog->Execute(this)) return;
  // setText does not emit textEdited, so the model is told separately.
  c_.EditTargetFolder->setText(c_.BrowseFolderDialog->Folder());
  model_->SetTargetFolder(ToUtf8(c_.BrowseFolderDialog->Folder()));
}

void TFormMain::CheckBoxTracksClick(bool checked) { model_->SetConvertTracks(checked); }

void TFormMain::ButtonLanguageDutchClick() { model_->ChooseLanguage(kLangDutch); }

void TFormMain::ButtonLanguageEnglishClick() { model_->ChooseLanguage(kLangEnglish); }

void TFormMain::closeEvent(QCloseEvent* event) {
  // A close request that arrives during a run, while ProcessPendingEvents lets events through, is
  // refused.
  if (running_) {
    event->ignore();
    return;
  }
  // closed_ makes model_->Close run only once; an exception it throws is reported, and the window
  // still closes.
  if (!closed_) {
    closed_ = true;
    RunHandler([this] { model_->Close(); });
  }
  event->accept();
}

QWidget* TFormMain::Control(conv::FormControl control) const {
  // Every widget carries its component name as object name.
  const std::string_view name = conv::ControlName(control);
  // findChild searches every descendant by object name and gives nullptr when none matches; the
  // callers that get null do nothing.
  return findChild<QWidget*>(FromUtf8(name));
}

void TFormMain::SetControlText(conv::FormControl control, const QString& text) {
  // Dialog titles are set on the dialog objects themselves; the folder dialog keeps its title for
  // the next Execute.
  switch (control) {
    case conv::FormControl::OpenDialog:
      c_.OpenDialog->setWindowTitle(text);
      return;
    case conv::FormControl::BrowseFolderDialog:
      c_.BrowseFolderDialog->SetTitle(text);
      return;
    default:
      break;
  }
  QWidget* widget = Control(control);
  // Other widget kinds, and names that no widget carries, leave the text unchanged.
  if (auto* label = qobject_cast<QLabel*>(widget))
    label->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(widget))
    button->setText(text);
  else if (auto* edit = qobject_cast<QLineEdit*>(widget))
    edit->setText(text);
}

void TFormMain::ShowPage(const conv::PageView& view) {
  QWidget* const panels[] = {c_.PanelWizardPage1, c_.PanelWizardPage2, c_.PanelWizardPage3,
                             c_.PanelWizardPageProgress};
  // Every panel is hidden first, and the page's own panel is shown again at the end, after texts
  // and buttons are set.
  for (QWidget* panel : panels) panel->hide();
  pictures_.Show(c_.ImageStep, LoadPicture(StepPicture(view.stepImage)));
  for (const conv::ControlText& text : view.texts) SetControlText(text.control, FromUtf8(text.text));
  c_.ButtonNext->setVisible(view.next.visible);
  c_.ButtonNext->setEnabled(view.next.enabled);
  c_.ButtonPrevious->setVisible(view.previous.visible);
  c_.ButtonPrevious->setEnabled(view.previous.enabled);
  // Pages 1 to 4 map to panels 0 to 3, so Converting shows PanelWizardPageProgress; any other
  // value leaves every panel hidden.
  const int index = static_cast<int>(view.page) - 1;
  if (index >= 0 && index < 4) panels[index]->show();
}

void TFormMain::FocusControl(conv::FormControl control) {
  if (QWidget* widget = Control(control)) widget->setFocus(Qt::OtherFocusReason);
}

// Disabling the window disables every child widget with it.
void TFormMain::SetFormEnabled(bool enabled) { setEnabled(enabled); }

void TFormMain::SetControlEnabled(conv::FormControl control, bool enabled) {
  if (QWidget* widget = Control(control)) widget->setEnabled(enabled);
}

void TFormMain::DatabasePathChanged(std::string_view path) {
  // setText does not emit textEdited, so the path does not go back to the model.
  c_.EditAnkrumProDBPath->setText(FromUtf8(path));
}

void TFormMain::DatumSelectionChanged(int index) {
  // The blocker keeps this change from emitting currentIndexChanged; an index of -1 shows no
  // entry.
  const QSignalBlocker quiet(c_.ComboBoxGeodeticDatum);
  c_.ComboBoxGeodeticDatum->setCurrentIndex(index);
}

void TFormMain::SetPartLabel(std::string_view text) { c_.LabelPart->setText(FromUtf8(text)); }

void TFormMain::SetPartProgress(int percent) { c_.ProgressBarPart->setValue(percent); }

void TFormMain::SetTotalProgress(int percent) { c_.ProgressBarTotal->setValue(percent); }

// Called during the run so the window repaints and the progress bars move; a close request can
// arrive here too, and closeEvent refuses it while running_ is set.
void TFormMain::ProcessPendingEvents() {
  // The form is disabled, so only painting, timers and the like run here.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace convqt
