/*
 * Builds every widget of the wizard window at fixed pixel positions and hands them back as one
 * TFormMainComponents. CreateFormMainComponents fills the header, the three wizard pages, the
 * progress page, the button strip and the two dialogs, in that order, all as children of the given
 * form. The small helpers give each widget its object name and geometry in one step, so every
 * control is findable by name. The four page panels share the same rectangle below the header, so
 * only one page is seen at a time once the others are hidden.
 */
#include "form_main_components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "browse_folder_dialog.h"
#include "form_font.h"

namespace convqt {

namespace {

// The layout in pixels of the client area, top to bottom.
constexpr int kHeaderHeight = 50;
constexpr int kBevelHeight = 2;
constexpr int kButtonsHeight = 45;
// The page area starts below the header and its bevel: 50 + 2 = 52.
constexpr int kPageTop = kHeaderHeight + kBevelHeight;
// With the 291-pixel client height this gives 291 - 52 - 45 = 194 pixels per page.
constexpr int kPageHeight = kFormMainHeight - kPageTop - kButtonsHeight;
constexpr int kMargin = 16;
// 492 - 2 * 16 = 460, the width between the left and right margins.
constexpr int kPageInnerWidth = kFormMainWidth - 2 * kMargin;
constexpr int kBrowseWidth = 84;
constexpr int kNavButtonWidth = 100;
constexpr int kNavButtonHeight = 25;

template <typename Widget>
Widget* Place(Widget* widget, const char* name, int x, int y, int width, int height) {
  widget->setObjectName(name);
  widget->setGeometry(x, y, width, height);
  return widget;
}

QWidget* Panel(QWidget* parent, const char* name, int y, int height) {
  return Place(new QWidget(parent), name, 0, y, kFormMainWidth, height);
}

QFrame* Bevel(QWidget* parent, const char* name, int y) {
  auto* bevel = Place(new QFrame(parent), name, 0, y, kFormMainWidth, kBevelHeight);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  return bevel;
}

QLabel* Label(QWidget* parent, const char* name, const char* caption, int x, int y, int width, int height) {
  return Place(new QLabel(QString::fromUtf8(caption), parent), name, x, y, width, height);
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, int x, int y, int width,
                    int height) {
  return Place(new QPushButton(QString::fromUtf8(caption), parent), name, x, y, width, height);
}

// A path box with its caption above and a browse button to its right.
void PathRow(QWidget* page, const char* labelName, QLabel*& label, const char* editName, QLineEdit*& edit,
             const char* buttonName, QPushButton*& button, const char* caption) {
  constexpr int kLabelTop = 20, kEditTop = 38, kEditHeight = 23;
  label = Label(page, labelName, caption, kMargin, kLabelTop, kPageInnerWidth, 16);
  // 460 - 84 - 8 = 368, which leaves an 8-pixel gap and the browse button inside the margin.
  const int editWidth = kPageInnerWidth - kBrowseWidth - 8;
  edit = Place(new QLineEdit(page), editName, kMargin, kEditTop, editWidth, kEditHeight);
  // The button goes one pixel higher and is two pixels taller than the edit, so both are centred
  // on y = 49.5; it spans 392 to 476, ending at the right margin.
  button = Button(page, buttonName, "Bladeren...", kMargin + editWidth + 8, kEditTop - 1, kBrowseWidth, 25);
  // The buddy sends the label's keyboard shortcut focus to the edit box.
  label->setBuddy(edit);
}

void CreateHeader(QWidget* form, TFormMainComponents& c) {
  c.PanelHeader = Panel(form, "PanelHeader", 0, kHeaderHeight);
  // Without auto-fill the white palette would not be painted and the header would keep the window
  // colour.
  c.PanelHeader->setAutoFillBackground(true);
  QPalette white = c.PanelHeader->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  c.PanelHeader->setPalette(white);

  c.ImageStep = Place(new QLabel(c.PanelHeader), "ImageStep", 8, 9, 32, 32);
  c.ImageStep->setAlignment(Qt::AlignCenter);
  // The text column runs from 48 and leaves 48 + 12 pixels on the right for ImageHeader: 492 - 48
  // - 60 = 384.
  constexpr int kTextLeft = 48, kTextWidth = kFormMainWidth - kTextLeft - 48 - 12;
  c.LabelHeader = Label(c.PanelHeader, "LabelHeader", "Database selectie", kTextLeft, 5, kTextWidth, 19);
  c.LabelHeader->setFont(FormFontPixels(15, true));
  c.LabelDescription = Label(c.PanelHeader, "LabelDescription", "", kTextLeft + 8, 23, kTextWidth - 8, 26);
  c.LabelDescription->setFont(FormFontPixels(9));
  c.LabelDescription->setWordWrap(true);
  c.LabelDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Sits at 492 - 49 = 443, one pixel inside the top and right edges of the 50-pixel header.
  c.ImageHeader = Place(new QLabel(c.PanelHeader), "ImageHeader", kFormMainWidth - 48 - 1, 1, 48, 48);
  // The bevel is a child of the form, not of the header, and fills the two rows 50 and 51 just
  // above the pages.
  c.BevelLineheader = Bevel(form, "BevelLineheader", kHeaderHeight);
}

void CreatePage1(QWidget* form, TFormMainComponents& c) {
  QWidget* page = c.PanelWizardPage1 = Panel(form, "PanelWizardPage1", kPageTop, kPageHeight);
  PathRow(page, "LabelStep1Database", c.LabelStep1Database, "EditAnkrumProDBPath", c.EditAnkrumProDBPath,
          "ButtonBrowseDB", c.ButtonBrowseDB, "Ankrum 3 database");
  // The language buttons sit at the bottom right of the page.
  constexpr int kWidth = 84, kHeight = 25;
  // 194 - 25 - 12 = 157, which leaves 12 pixels below the buttons.
  const int top = kPageHeight - kHeight - 12;
  // 492 - 16 - 84 = 392, so English ends at the right margin and Dutch sits 8 pixels to its left,
  // at 300.
  const int englishLeft = kFormMainWidth - kMargin - kWidth;
  c.ButtonLanguageEnglish =
      Button(page, "ButtonLanguageEnglish", "English", englishLeft, top, kWidth, kHeight);
  c.ButtonLanguageDutch =
      Button(page, "ButtonLanguageDutch", "Nederlands", englishLeft - 8 - kWidth, top, kWidth, kHeight);
}

void CreatePage2(QWidget* form, TFormMainComponents& c) {
  QWidget* page = c.PanelWizardPage2 = Panel(form, "PanelWizardPage2", kPageTop, kPageHeight);
  c.CheckBoxTracks = Place(new QCheckBox(QStringLiteral("Trajecten overnemen"), page), "CheckBoxTracks",
                           kMargin, 18, kPageInnerWidth, 18);
  // The box starts checked, before any page or model sets its state.
  c.CheckBoxTracks->setChecked(true);
  c.LabelStep2Text = Label(page, "LabelStep2Text", "", kMargin + 18, 46, kPageInnerWidth - 18, 30);
  c.LabelStep2Text->setWordWrap(true);
  c.LabelStep2Text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The combo starts at 16 + 18 + 52 = 86, two pixels right of the 50-wide caption at 34, and runs
  // to the right margin: 492 - 16 - 86 = 390 wide.
  constexpr int kComboTop = 84, kComboLeft = kMargin + 18 + 52;
  c.LabelGeodeticDatum = Label(page, "LabelGeodeticDatum", "Datum:", kMargin + 18, kComboTop + 3, 50, 16);
  c.ComboBoxGeodeticDatum = Place(new QComboBox(page), "ComboBoxGeodeticDatum", kComboLeft, kComboTop,
                                  kFormMainWidth - kMargin - kComboLeft, 23);
  c.ComboBoxGeodeticDatum->setEditable(false);
  c.ComboBoxGeodeticDatum->setMaxVisibleItems(16);
  c.LabelGeodeticDatum->setBuddy(c.ComboBoxGeodeticDatum);
}

void CreatePage3(QWidget* form, TFormMainComponents& c) {
  QWidget* page = c.PanelWizardPage3 = Panel(form, "PanelWizardPage3", kPageTop, kPageHeight);
  PathRow(page, "LabelStep3Target", c.LabelStep3Target, "EditTargetFolder", c.EditTargetFolder,
          "ButtonBrowseTarget", c.ButtonBrowseTarget, "Doellocatie");
}

void CreatePageProgress(QWidget* form, TFormMainComponents& c) {
  QWidget* page = c.PanelWizardPageProgress = Panel(form, "PanelWizardPageProgress", kPageTop, kPageHeight);
  constexpr int kBarHeight = 18;
  c.LabelPart = Label(page, "LabelPart", "", kMargin, 20, kPageInnerWidth, 16);
  c.ProgressBarPart =
      Place(new QProgressBar(page), "ProgressBarPart", kMargin, 38, kPageInnerWidth, kBarHeight);
  c.LabelTotal = Label(page, "LabelTotal", "Totaal:", kMargin, 72, kPageInnerWidth, 16);
  c.ProgressBarTotal =
      Place(new QProgressBar(page), "ProgressBarTotal", kMargin, 90, kPageInnerWidth, kBarHeight);
  // Both bars count in percent from 0 to 100 and hide the drawn percentage text.
  for (QProgressBar* bar : {c.ProgressBarPart, c.ProgressBarTotal}) {
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
  }
}

void CreateButtons(QWidget* form, TFormMainComponents& c) {
  QWidget* panel = c.PanelButtons =
      Panel(form, "PanelButtons", kFormMainHeight - kButtonsHeight, kButtonsHeight);
  c.Bevel1 = Bevel(panel, "Bevel1", 0);
  constexpr int kTop = 11;
  // Placed at 45 - 8 - 16 = 21, on the lower edge of the strip, and greyed out by being disabled.
  c.LabelCompany = Label(panel, "LabelCompany", "", 8, kButtonsHeight - 8 - 16, 150, 16);
  c.LabelCompany->setEnabled(false);
  // From the right: Close at 384, Next at 384 - 12 - 100 = 272 and Previous at 272 - 4 - 100 =
  // 168, so Previous and Next stand closer together than Next and Close.
  const int closeLeft = kFormMainWidth - 8 - kNavButtonWidth;
  const int nextLeft = closeLeft - 12 - kNavButtonWidth;
  const int previousLeft = nextLeft - 4 - kNavButtonWidth;
  c.ButtonPrevious =
      Button(panel, "ButtonPrevious", "Vorige", previousLeft, kTop, kNavButtonWidth, kNavButtonHeight);
  c.ButtonNext = Button(panel, "ButtonNext", "Volgende", nextLeft, kTop, kNavButtonWidth, kNavButtonHeight);
  c.ButtonClose = Button(panel, "ButtonClose", "Sluiten", closeLeft, kTop, kNavButtonWidth, kNavButtonHeight);
  // Next is the default button, so Enter on a page presses it.
  c.ButtonNext->setDefault(true);
}

void CreateDialogs(QWidget* form, TFormMainComponents& c) {
  c.OpenDialog = new QFileDialog(form);
  c.OpenDialog->setObjectName("OpenDialog");
  // The open dialog only accepts a file that already exists.
  c.OpenDialog->setFileMode(QFileDialog::ExistingFile);
  c.OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
  c.OpenDialog->setSizeGripEnabled(true);
  c.BrowseFolderDialog = new TBrowseFolderDialog(form);
}

}  // namespace

TFormMainComponents CreateFormMainComponents(QWidget* form) {
  // Value-initialisation nulls every pointer first; each one is then set by exactly one Create
  // step.
  TFormMainComponents c{};
  // Qt's default tab order follows construction order, so changing this sequence or the order
  // inside a step changes keyboard navigation.
  CreateHeader(form, c);
  CreatePage1(form, c);
  CreatePage2(form, c);
  CreatePage3(form, c);
  CreatePageProgress(form, c);
  CreateButtons(form, c);
  CreateDialogs(form, c);
  return c;
}

}  // namespace convqt
