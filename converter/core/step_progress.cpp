#include "step_progress.h"

#include <algorithm>
#include <cmath>

namespace conv {

int ProgressPercent(float accumulator) {
  // nearbyint rounds in the default mode, to nearest with halves to even.
  const float rounded = std::nearbyint(accumulator);
  return static_cast<int>(std::clamp(rounded, 0.0f, 100.0f));
}

StepProgress::StepProgress(ProgressDisplay& display, EventPump& events, size_t rows)
    : display_(display), events_(events), rows_(rows) {
  display_.SetPartProgress(0);
}

void StepProgress::RowDone() {
  // The step's share is computed in extended precision and the sum stored
  // in single precision, so the bar moves exactly as it always has.
  const long double share = 100.0L / static_cast<long double>(rows_ == 0 ? 1 : rows_);
  accumulator_ = static_cast<float>(static_cast<long double>(accumulator_) + share);
  percent_ = ProgressPercent(accumulator_);
  display_.SetPartProgress(percent_);
  events_.ProcessPendingEvents();
}

}  // namespace conv
