// The new GUIDs an export gives its records, by object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vmlib/guid.h"

namespace vm {

// An open-addressing table sized once for the objects to be written, so that
// entering and finding an object allocates nothing and touches one or two
// entries. Objects are known by their address; null is no object.
class ExportGuidTable {
public:
  // Empties the table and makes room for count objects (none: frees it).
  void Reset(size_t count);
  // Enters object (not null) with id; an object entered before takes the new id (a list
  // that names an object twice leaves its last record's GUID to the
  // references). Grows the table when it is fuller than Reset said.
  void Set(const void* object, const GUID& id);
  // The GUID object was entered with, or null when it was not entered.
  const GUID* Find(const void* object) const;
  // Asks the processor to fetch the entry where object belongs: a loop over
  // objects scattered in memory calls it some objects ahead.
  [[gnu::always_inline]] void Prefetch(const void* object) const {
    if (!entries_.empty()) __builtin_prefetch(&entries_[Home(object)]);
  }
  size_t GetCount() const { return count_; }

private:
  struct Entry {
    const void* object;
    GUID id;
  };
  // Where the search for object starts. Fibonacci hashing: the product's top
  // bits spread addresses that differ only in their low bits (objects
  // allocated one after another).
  size_t Home(const void* object) const {
    return static_cast<size_t>(
        (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15u) >> shift_);
  }
  // The entry of object, or the free entry where it belongs.
  size_t Slot(const void* object) const;
  void Resize(size_t capacity);

  std::vector<Entry> entries_;  // a power of two entries, at most half of them used
  int shift_ = 64;
  size_t count_ = 0;
};

}  // namespace vm
