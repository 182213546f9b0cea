// What a front end shows while a conversion runs. The run is synchronous on
// the caller's thread; the front end stays responsive only through the
// event pump, which the run calls after every label change and every source
// row.
#pragma once

#include <string_view>

namespace conv {

// The two bars of the progress page and the label of the current step.
// Percentages run from 0 to 100.
class ProgressDisplay {
public:
  virtual ~ProgressDisplay() = default;
  // LabelPart: the step now running ("Waypoints...").
  virtual void SetPartLabel(std::string_view text) = 0;
  // ProgressBarPart: how far the current step is.
  virtual void SetPartProgress(int percent) = 0;
  // ProgressBarTotal: how far the whole run is (99 when tracks are left out).
  virtual void SetTotalProgress(int percent) = 0;
};

// Lets the front end's pending events run (painting, timers). The form is
// disabled during a run, so no user input arrives through it.
class EventPump {
public:
  virtual ~EventPump() = default;
  virtual void ProcessPendingEvents() = 0;
};

}  // namespace conv
