// TFormMain: the wizard's window. It shows what the core's wizard model
// decides (pages, texts, buttons, checks, the run) and hands the user's
// actions to it; nothing is decided here.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <string_view>

#include "form_main_components.h"
#include "message_dialog.h"
#include "run_observer.h"
#include "wizard_model.h"

namespace convqt {

class NightPictures;

class TFormMain : public QWidget,
                  private conv::WizardView,
                  private conv::ProgressDisplay,
                  private conv::EventPump {
  Q_OBJECT
public:
  // The form's creation: builds the window, then the model, which proposes
  // the default database, prepares the tracks folder and shows page 1.
  // geodesy and pictures must outlive the form. programLine ("name
  // version") is shown at the bottom left. Throws what the model's start
  // throws.
  TFormMain(const conv::GeodesyGlobals& geodesy, conv::WizardSettings settings, NightPictures& pictures,
            const QString& programLine, QWidget* parent = nullptr);
  ~TFormMain() override;

  conv::WizardModel& model() { return *model_; }

protected:
  // The form's destruction: the tracks folder goes with the window. Refused
  // while a conversion runs (the window manager's close still reaches a
  // disabled window).
  void closeEvent(QCloseEvent* event) override;

private:
  // Events of the components.
  void ButtonNextClick();
  void ButtonPreviousClick();
  void ButtonCloseClick();
  void ButtonBrowseDBClick();
  void ButtonBrowseTargetClick();
  void CheckBoxTracksClick(bool checked);
  void ButtonLanguageDutchClick();
  void ButtonLanguageEnglishClick();
  void ConnectEvents();
  void FillDatumList();

  // conv::WizardView
  void ShowPage(const conv::PageView& view) override;
  void FocusControl(conv::FormControl control) override;
  void SetFormEnabled(bool enabled) override;
  void SetControlEnabled(conv::FormControl control, bool enabled) override;
  void DatabasePathChanged(std::string_view path) override;
  void DatumSelectionChanged(int index) override;
  // conv::ProgressDisplay
  void SetPartLabel(std::string_view text) override;
  void SetPartProgress(int percent) override;
  void SetTotalProgress(int percent) override;
  // conv::EventPump
  void ProcessPendingEvents() override;

  QWidget* Control(conv::FormControl control) const;
  void SetControlText(conv::FormControl control, const QString& text);

  TFormMainComponents c_;
  NightPictures& pictures_;
  QtMessagePresenter messages_;
  bool running_ = false;
  bool closed_ = false;
  std::unique_ptr<conv::WizardModel> model_;
};

// The VCL form of a file filter ("Text (*.mdb)|*.mdb|...") as a Qt name
// filter list.
QStringList NameFiltersOf(std::string_view vclFilter);

}  // namespace convqt
