// CProgress: equal stages of a whole and the fraction done of the current one.
#include "vmlib/progress.h"

#include <algorithm>
#include <new>

namespace vm {
namespace {

class ProgressImpl final : public CProgress {
public:
  ProgressImpl(ProgressFunc function, void* user) : function_(function), user_(user) {}

  void SetCallback(ProgressFunc function, void* user) override {
    function_ = function;
    user_ = user;
  }
  void SplitStages(int32_t count) override {
    // Zero or negative counts become one stage, which keeps the division in GetFraction and the
    // clamp range valid.
    count_ = std::max(count, 1);
    SetStage(0);
  }
  void SetStage(int32_t index) override {
    // Out-of-range indices are clamped: with 4 stages, SetStage(7) gives stage 3 and SetStage(-1)
    // gives stage 0.
    stage_ = std::clamp(index, 0, count_ - 1);
    done_ = 0.0;
    Tell();
  }
  void NextStage() override {
    if (stage_ + 1 < count_) {
      SetStage(stage_ + 1);
    } else {
      // Past the last stage the current one is reported complete, giving a fraction of 1.
      Report(1.0);
    }
  }
  void Report(double fraction) override {
    // Written so that not-a-number counts as nothing done.
    done_ = fraction >= 0.0 ? std::min(fraction, 1.0) : 0.0;
    Tell();
  }
  // With 4 stages, stage 2 and half of it done: (2 + 0.5) / 4 = 0.625.
  double GetFraction() const override { return (stage_ + done_) / count_; }
  int32_t GetStage() const override { return stage_; }
  int32_t GetStageCount() const override { return count_; }

private:
  void Tell() const {
    if (function_ != nullptr) function_(user_, GetFraction());
  }

  ProgressFunc function_;
  void* user_;
  int32_t count_ = 1;
  int32_t stage_ = 0;
  double done_ = 0.0;
};

}  // namespace
}  // namespace vm

VMLIB_EXPORT CProgress* ProgressCreate(ProgressFunc function, void* user) {
  // nothrow makes this return null when memory runs out.
  return new (std::nothrow) vm::ProgressImpl(function, user);
}
