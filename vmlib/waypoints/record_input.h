// Reading the records of a waypoint database file: a cursor over a stream
// whose first failure sticks, and the update bracket of one collection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vmlib/frame.h"
#include "vmlib/guid.h"
#include "vmlib/progress.h"
#include "vmlib/streams.h"
#include "waypoints/pointer_list.h"

namespace vm {

// Every read is skipped once one failed, so the first failure's code stays
// in the status; values of skipped reads are zero or empty.
class RecordInput {
public:
  RecordInput(CStream* stream, ErrorStatus status);

  bool ok() const { return *status_ == 0; }
  // Sets code unless a failure is already held; returns false.
  bool Fail(int32_t code);
  // Fails with 0x1001F unless condition holds.
  bool Check(bool condition);
  // Bytes between the position and the end of the stream.
  int64_t Remaining();
  // Whether count records of at least minBytes each can follow; fails with
  // 0x1001F when they cannot (a count no file of this size can hold).
  bool Fits(int64_t count, int64_t minBytes);

  uint8_t U8();
  uint16_t U16();
  int32_t I32();
  uint32_t U32();
  float F32();
  double F64();
  GUID Guid();
  std::string Text8();
  // A length beyond the end of the stream fails with 0x1001F.
  std::string Text32();
  // count bytes (count <= Remaining() is checked).
  bool Bytes(void* buffer, int64_t count);
  // Moves over count bytes (count <= Remaining() is checked).
  bool Skip(int64_t count);

private:
  CStream* stream_;
  ErrorStatus status_;
};

// Progress of a reader: one report after every max(1, total / 200) items and
// a final report of 1.0. Does nothing without a progress object.
class ItemProgress {
public:
  ItemProgress(CProgress* progress, int64_t total);
  void Step();
  void Done();

private:
  CProgress* progress_;
  int64_t total_;
  int64_t every_;
  int64_t done_ = 0;
};

// The update bracket in which a reader appends the objects of one section to
// a GUID-sorted collection. End merges them into order; when the merge
// dropped a duplicate GUID the dropped objects are destroyed and CException
// with duplicateText is thrown. Leaving the bracket on a failure closes it
// too (so the collection is in order for the database's destruction).
template <class T>
class SectionBracket {
public:
  SectionBracket(CPointerList& collection, int64_t count);
  ~SectionBracket();
  SectionBracket(const SectionBracket&) = delete;
  SectionBracket& operator=(const SectionBracket&) = delete;

  void Append(T* object);
  void End(const char* duplicateText);

private:
  // Closes the bracket; true when a duplicate was dropped (and destroyed).
  bool Close();

  CPointerList& collection_;
  std::vector<T*> appended_;
  bool open_ = true;
};

}  // namespace vm
