/*
 * Reads database records through a cursor whose first failure sticks in the caller's status, so a
 * reader can read a whole record and check ok() once. ItemProgress turns item counts into progress
 * reports. SectionBracket opens an update on a GUID-sorted collection, takes a section's objects,
 * and on closing merges them into order and destroys those dropped as duplicate GUIDs.
 */
#include "waypoints/record_input.h"

#include <algorithm>
#include <cstring>

#include "waypoints/file_format.h"
#include "waypoints/guid_order.h"
#include "waypoints/store.h"

namespace vm {

RecordInput::RecordInput(CStream* stream, ErrorStatus status) : stream_(stream), status_(status) {
  *status_ = 0;
}

bool RecordInput::Fail(int32_t code) {
  if (*status_ == 0) *status_ = code;
  return false;
}

bool RecordInput::Check(bool condition) { return condition || Fail(kStatusFormat); }

int64_t RecordInput::Remaining() { return stream_->GetRemaining(); }

bool RecordInput::Fits(int64_t count, int64_t minBytes) {
  if (!ok()) return false;
  // max(minBytes, 1) avoids dividing by zero; 1000 records of at least 16 bytes with 8000 bytes
  // left fail, since 8000 / 16 = 500.
  return Check(count >= 0 && count <= Remaining() / std::max<int64_t>(minBytes, 1));
}

namespace {

// One typed read unless a failure is held; zero after a failure.
template <class T>
T ReadValue(bool ok, CStream* stream, bool (*read)(CStream*, T*, ErrorStatus), ErrorStatus status) {
  T v{};
  // A failed read leaves the value zero, whatever the read stored.
  if (ok && !read(stream, &v, status)) v = T{};
  return v;
}

}  // namespace

uint8_t RecordInput::U8() { return ReadValue(ok(), stream_, StreamReadUInt8, status_); }
uint16_t RecordInput::U16() { return ReadValue(ok(), stream_, StreamReadUInt16, status_); }
int32_t RecordInput::I32() { return ReadValue(ok(), stream_, StreamReadInt32, status_); }
uint32_t RecordInput::U32() { return ReadValue(ok(), stream_, StreamReadUInt32, status_); }
double RecordInput::F64() { return ReadValue(ok(), stream_, StreamReadDouble, status_); }

float RecordInput::F32() {
  const uint32_t bits = U32();
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

GUID RecordInput::Guid() {
  GUID g{};
  if (!Bytes(&g, sizeof g)) g = GUID{};
  return g;
}

std::string RecordInput::Text8() {
  std::string text;
  if (ok() && !StreamReadString8(stream_, &text, status_)) text.clear();
  return text;
}

std::string RecordInput::Text32() {
  std::string text;
  if (ok() && !StreamReadString32(stream_, &text, status_)) text.clear();
  return text;
}

bool RecordInput::Bytes(void* buffer, int64_t count) {
  if (!ok() || !Check(count >= 0 && count <= Remaining())) return false;
  auto* out = static_cast<uint8_t*>(buffer);
  // StreamReadBytes takes int32 counts.
  while (count > 0) {
    // Pieces of at most 2^30 bytes, so 3 GiB goes in three reads.
    const auto piece = static_cast<int32_t>(std::min<int64_t>(count, 1 << 30));
    if (!StreamReadBytes(stream_, out, piece, status_)) return false;
    out += piece;
    count -= piece;
  }
  return true;
}

bool RecordInput::Skip(int64_t count) {
  if (!ok() || !Check(count >= 0 && count <= Remaining())) return false;
  const int64_t target = stream_->GetPosition() + count;
  // A seek that lands elsewhere without setting a status counts as a short read; a code that
  // SeekTo set stays.
  if (stream_->SeekTo(target, status_) != target && *status_ == 0) return Fail(kStatusShortRead);
  return ok();
}

ItemProgress::ItemProgress(CProgress* progress, int64_t total)
    : progress_(progress), total_(total), every_(std::max<int64_t>(1, total / 200)) {}

void ItemProgress::Step() {
  ++done_;
  if (progress_ != nullptr && done_ % every_ == 0) progress_->Report(static_cast<double>(done_) / total_);
}

void ItemProgress::Done() {
  if (progress_ != nullptr) progress_->Report(1.0);
}

template <class T>
SectionBracket<T>::SectionBracket(CPointerList& collection, int64_t count) : collection_(collection) {
  collection_.SetCapacity(collection_.GetCount() + static_cast<int32_t>(count));
  appended_.reserve(static_cast<size_t>(count));
  collection_.BeginUpdate();
}

template <class T>
SectionBracket<T>::~SectionBracket() {
  // When End is never reached, as when an exception unwinds, the bracket still closes so the
  // collection is sorted again; nothing is thrown here.
  if (open_) Close();
}

template <class T>
void SectionBracket<T>::Append(T* object) {
  appended_.push_back(object);
  collection_.Append(Item(object));
}

template <class T>
bool SectionBracket<T>::Close() {
  open_ = false;
  int32_t status = 0;
  collection_.EndUpdate(&status);
  // A nonzero status from EndUpdate means the merge dropped at least one duplicate.
  if (status == 0) return false;
  // The merge keeps the first of equal GUIDs; what it dropped belongs to no
  // collection any more and is destroyed here.
  for (T* object : appended_) {
    int32_t at = 0;
    // An appended object whose GUID now maps to another object, or to nothing, was dropped by the
    // merge.
    if (!FindByGuid(collection_, object->guid, &at) || collection_.Get(at) != Item(object)) delete object;
  }
  return true;
}

template <class T>
void SectionBracket<T>::End(const char* duplicateText) {
  if (Close()) throw CException(duplicateText);
}

// The template is defined in this file, so these four kinds are instantiated here for use
// elsewhere.
template class SectionBracket<TypeImpl>;
template class SectionBracket<WaypointImpl>;
template class SectionBracket<GroupImpl>;
template class SectionBracket<RouteImpl>;

}  // namespace vm
