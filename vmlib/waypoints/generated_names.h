// Names for new objects that get none from their caller: the prefix followed
// by the first free number after the run that starts at 1.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "waypoints/pointer_list.h"

namespace vm {

// The name text of one item of a collection.
using ItemName = std::string_view (*)(const void* item);

// The number that follows prefix in name (leading spaces and one sign
// allowed, then digits to the end, within 32 bits), or 0 when there is none.
int32_t NumberAfterPrefix(std::string_view name, std::string_view prefix);

// The numbers that follow a prefix in the names of one collection, kept up to
// date as names come, go and change, so that a generated name costs
// O(log n) rather than a scan of every name. The owner of the collection
// tells it of every name that enters (Add), leaves (Remove) or changes
// (Rename) while the item is in the collection; a change it cannot follow
// one by one (a load, a replaced collection) calls Forget. Nothing is kept
// until the first Next.
class NameNumbers {
public:
  // prefix + (first gap of the numbers n > 0 that follow the prefix,
  // compared ignoring case, in the items' names). Built from items when
  // nothing is kept yet, when the prefix differs from the one the numbers
  // were counted for, or when the count of names differs from the
  // collection's (a change that bypassed the index).
  std::string Next(std::string_view prefix, const CPointerList& items, ItemName nameOf);

  void Add(std::string_view name);
  void Remove(std::string_view name);
  void Rename(std::string_view from, std::string_view to);
  void Forget();

private:
  void Rebuild(std::string_view prefix, const CPointerList& items, ItemName nameOf);
  void Use(int32_t n);
  void Release(int32_t n);

  bool built_ = false;
  std::string prefix_;
  int32_t names_ = 0;                          // names counted, numbered or not
  std::unordered_map<int32_t, int32_t> uses_;  // number -> names carrying it
  std::map<int32_t, int32_t> runs_;            // first -> last of each run of numbers in use
};

}  // namespace vm
