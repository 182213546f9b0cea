/*
 * Maps object addresses to GUIDs in an open-addressing table with linear probing. Reset or the
 * first Set sizes it, Set enters, Find looks up; Resize rebuilds entries_ and sets shift_, which
 * Slot uses to take the hash product's top bits as the start index.
 */
#include "waypoints/export_guids.h"

#include <bit>

namespace vm {

namespace {

constexpr size_t kLeastCapacity = 16;

}  // namespace

void ExportGuidTable::Reset(size_t count) {
  entries_.clear();
  shift_ = 64;
  count_ = 0;
  // Room for twice count, at least 16, rounded up to a power of two: count 5 gives 16, count 20
  // gives 64.
  if (count > 0) Resize(std::bit_ceil(count * 2 < kLeastCapacity ? kLeastCapacity : count * 2));
}

size_t ExportGuidTable::Slot(const void* object) const {
  // Fibonacci hashing: the product's top bits spread addresses that differ
  // only in their low bits (objects allocated one after another).
  const size_t mask = entries_.size() - 1;
  size_t i = static_cast<size_t>(
      (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15u) >> shift_);
  while (entries_[i].object != nullptr && entries_[i].object != object) i = (i + 1) & mask;
  return i;
}

void ExportGuidTable::Set(const void* object, const GUID& id) {
  // Growing before the table is half full keeps a free entry, so the probe in Slot always ends.
  if (entries_.empty() || (count_ + 1) * 2 > entries_.size())
    Resize(entries_.empty() ? kLeastCapacity : entries_.size() * 2);
  Entry& e = entries_[Slot(object)];
  if (e.object == nullptr) ++count_;
  e.object = object;
  e.id = id;
}

const GUID* ExportGuidTable::Find(const void* object) const {
  if (entries_.empty() || object == nullptr) return nullptr;
  const Entry& e = entries_[Slot(object)];
  return e.object != nullptr ? &e.id : nullptr;
}

void ExportGuidTable::Resize(size_t capacity) {
  std::vector<Entry> old(capacity, Entry{nullptr, GUID{}});
  old.swap(entries_);
  // Capacity 16 gives shift 60, so the product's top 4 bits index entries 0..15.
  shift_ = 64 - std::countr_zero(capacity);
  for (const Entry& e : old)
    if (e.object != nullptr) entries_[Slot(e.object)] = e;
}

}  // namespace vm
