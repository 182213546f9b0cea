#include "waypoints/generated_names.h"

#include <iterator>

#include "waypoints/text.h"

namespace vm {

int32_t NumberAfterPrefix(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size()) return 0;
  if (!SameTextIgnoringCase(name.substr(0, prefix.size()), prefix)) return 0;
  std::string_view rest = name.substr(prefix.size());
  size_t i = 0;
  while (i < rest.size() && rest[i] == ' ') ++i;
  bool negative = false;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
  if (i == rest.size()) return 0;
  int64_t value = 0;
  for (; i < rest.size(); ++i) {
    if (rest[i] < '0' || rest[i] > '9') return 0;
    value = value * 10 + (rest[i] - '0');
    if (value > (int64_t{1} << 31)) return 0;
  }
  if (negative) return 0;  // only n > 0 counts
  return value > INT32_MAX ? 0 : static_cast<int32_t>(value);
}

std::string NameNumbers::Next(std::string_view prefix, const CPointerList& items, ItemName nameOf) {
  if (!built_ || prefix != prefix_ || names_ != items.GetCount()) Rebuild(prefix, items, nameOf);
  // The run that starts at 1 ends before the first gap; 64 bits, since a
  // run may end at the largest number.
  const int64_t last = !runs_.empty() && runs_.begin()->first == 1 ? runs_.begin()->second : 0;
  return prefix_ + std::to_string(last + 1);
}

void NameNumbers::Rebuild(std::string_view prefix, const CPointerList& items, ItemName nameOf) {
  Forget();
  built_ = true;
  prefix_ = prefix;
  for (int32_t i = 0; i < items.GetCount(); ++i) Add(nameOf(items.Get(i)));
}

void NameNumbers::Add(std::string_view name) {
  if (!built_) return;
  ++names_;
  if (const int32_t n = NumberAfterPrefix(name, prefix_); n > 0 && ++uses_[n] == 1) Use(n);
}

void NameNumbers::Remove(std::string_view name) {
  if (!built_) return;
  --names_;
  const int32_t n = NumberAfterPrefix(name, prefix_);
  if (n <= 0) return;
  const auto it = uses_.find(n);
  if (it == uses_.end()) {
    // A name it never counted: the bookkeeping went astray, so count afresh.
    Forget();
    return;
  }
  if (--it->second > 0) return;
  uses_.erase(it);
  Release(n);
}

void NameNumbers::Rename(std::string_view from, std::string_view to) {
  Remove(from);
  Add(to);
}

void NameNumbers::Forget() {
  built_ = false;
  prefix_.clear();
  names_ = 0;
  uses_.clear();
  runs_.clear();
}

// n was not in use: it joins the run ending at n - 1, the run starting at
// n + 1, both, or starts a run of its own.
void NameNumbers::Use(int32_t n) {
  auto after = runs_.upper_bound(n);
  const bool joinsAfter = after != runs_.end() && after->first == int64_t{n} + 1;
  if (after != runs_.begin()) {
    const auto before = std::prev(after);
    if (before->second == int64_t{n} - 1) {
      before->second = joinsAfter ? after->second : n;
      if (joinsAfter) runs_.erase(after);
      return;
    }
  }
  if (joinsAfter) {
    const int32_t last = after->second;
    runs_.erase(after);
    runs_.emplace(n, last);
    return;
  }
  runs_.emplace(n, n);
}

// n is no longer in use: its run shrinks or splits in two.
void NameNumbers::Release(int32_t n) {
  auto it = std::prev(runs_.upper_bound(n));
  const int32_t first = it->first;
  const int32_t last = it->second;
  if (first == n) {
    runs_.erase(it);
  } else {
    it->second = n - 1;
  }
  if (last > n) runs_.emplace(n + 1, last);
}

}  // namespace vm
