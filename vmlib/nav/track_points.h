// The point array of a track (20-byte points as the track model keeps them).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/growth.h"
#include "vmlib/frame.h"
#include "vmlib/tracks.h"

namespace vm {

// Owns its memory. Appending to a full array grows it by the library's rule
// (GrowCapacity); running out of memory throws CException.
class TrackPointArray {
public:
  // A new track has room for one point.
  TrackPointArray() { Reserve(1); }
  ~TrackPointArray() { std::free(data_); }
  TrackPointArray(const TrackPointArray&) = delete;
  TrackPointArray& operator=(const TrackPointArray&) = delete;

  TrackPoint* Data() const { return data_; }
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  TrackPoint& operator[](int32_t i) const { return data_[i]; }
  TrackPoint& Back() const { return data_[count_ - 1]; }

  // Room for exactly capacity points (at least the count and 1).
  void Reserve(int32_t capacity) {
    capacity = std::max({capacity, count_, 1});
    void* p = std::realloc(data_, sizeof(TrackPoint) * static_cast<size_t>(capacity));
    if (p == nullptr) throw CException("Out of memory");
    data_ = static_cast<TrackPoint*>(p);
    capacity_ = capacity;
  }
  // Room for at least capacity points, growing only when there is less.
  void EnsureCapacity(int32_t capacity) {
    if (capacity > capacity_) Reserve(capacity);
  }
  void Append(const TrackPoint& p) {
    if (count_ == capacity_) Reserve(GrowCapacity(capacity_));
    data_[count_++] = p;
  }
  // Takes count points and room for capacity.
  void Assign(const TrackPoint* points, int32_t count, int32_t capacity) {
    count_ = 0;
    Reserve(std::max(capacity, count));
    if (count > 0) std::memcpy(data_, points, sizeof(TrackPoint) * static_cast<size_t>(count));
    count_ = count;
  }
  // Makes the first count points the array's (at most the capacity; points
  // beyond the former count must have been written).
  void SetCount(int32_t count) { count_ = count; }

private:
  TrackPoint* data_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace vm
