// The part bar of one import step: it starts at 0 and after every source row
// grows by 100 / rows, accumulated in single precision and shown rounded to
// the nearest whole percent (halves to even); then pending events run.
#pragma once

#include <cstddef>

#include "run_observer.h"

namespace conv {

class StepProgress {
public:
  // Sets the part bar to 0.
  StepProgress(ProgressDisplay& display, EventPump& events, size_t rows);
  // One row is done.
  void RowDone();
  int percent() const { return percent_; }

private:
  ProgressDisplay& display_;
  EventPump& events_;
  size_t rows_;
  float accumulator_ = 0.0f;
  int percent_ = 0;
};

// The whole-percent value shown for an accumulator.
int ProgressPercent(float accumulator);

}  // namespace conv
