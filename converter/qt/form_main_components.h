// The components of the wizard window, named as in its design; each widget
// carries its name as Qt object name, so tests and style sheets find it.
#pragma once

class QCheckBox;
class QComboBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace convqt {

class TBrowseFolderDialog;

struct TFormMainComponents {
  QWidget* PanelHeader;
  QLabel* ImageStep;
  QLabel* LabelHeader;
  QLabel* LabelDescription;
  QLabel* ImageHeader;
  QFrame* BevelLineheader;

  QWidget* PanelWizardPage1;
  QLabel* LabelStep1Database;
  QLineEdit* EditAnkrumProDBPath;
  QPushButton* ButtonBrowseDB;
  QPushButton* ButtonLanguageDutch;
  QPushButton* ButtonLanguageEnglish;

  QWidget* PanelWizardPage2;
  QCheckBox* CheckBoxTracks;
  QLabel* LabelStep2Text;
  QLabel* LabelGeodeticDatum;
  QComboBox* ComboBoxGeodeticDatum;

  QWidget* PanelWizardPage3;
  QLabel* LabelStep3Target;
  QLineEdit* EditTargetFolder;
  QPushButton* ButtonBrowseTarget;

  QWidget* PanelWizardPageProgress;
  QLabel* LabelPart;
  QProgressBar* ProgressBarPart;
  QLabel* LabelTotal;
  QProgressBar* ProgressBarTotal;

  QWidget* PanelButtons;
  QFrame* Bevel1;
  QLabel* LabelCompany;
  QPushButton* ButtonPrevious;
  QPushButton* ButtonNext;
  QPushButton* ButtonClose;

  QFileDialog* OpenDialog;
  TBrowseFolderDialog* BrowseFolderDialog;
};

// Client area of the window, in pixels.
inline constexpr int kFormMainWidth = 492;
inline constexpr int kFormMainHeight = 291;

// Makes the components on form, at their places; captions are the design's
// Dutch ones until the pages set them.
TFormMainComponents CreateFormMainComponents(QWidget* form);

}  // namespace convqt
