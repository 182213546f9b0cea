// Progress of a long operation, told to a callback as the fraction of the
// whole that is done (0.0 to 1.0).
//
// The whole is split into stages of equal size; the worker of a stage
// reports the fraction of its own stage that is done. Loading waypoint
// databases, for example, gives each database to open one stage and the
// resolution of references between them one more.
#pragma once

#include <cstdint>

#include "vmlib/frame.h"

// Called after every report with the fraction of the whole that is done.
using ProgressFunc = void (*)(void* user, double fraction);

class CProgress : public CObject {
public:
  // 2: attaches the callback (null detaches it).
  virtual void SetCallback(ProgressFunc function, void* user) = 0;
  // 3: splits the whole into count equal stages (1 when count is below 1) and
  // starts the first; a new progress object has one stage.
  virtual void SplitStages(int32_t count) = 0;
  // 4: makes stage index (0-based, kept within the stages) the current one,
  // with none of it done.
  virtual void SetStage(int32_t index) = 0;
  // 5: the current stage is done; the next one starts.
  virtual void NextStage() = 0;
  // 6: the fraction of the current stage that is done (kept within 0..1).
  virtual void Report(double fraction) = 0;
  virtual double GetFraction() const = 0;     // 7: of the whole
  virtual int32_t GetStage() const = 0;       // 8
  virtual int32_t GetStageCount() const = 0;  // 9

protected:
  CProgress() = default;
};

// A progress object with one stage, nothing done, and the callback (may be
// null); null when memory runs out. The caller deletes it with ObjectDelete.
VMLIB_EXPORT CProgress* ProgressCreate(ProgressFunc function, void* user);
