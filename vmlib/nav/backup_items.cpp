/*
 * Keeps an owning list of backup entries (name, offset, size, selected flag), saves and loads that
 * list as a count followed by name/offset/size records, and moves single files into and out of an
 * archive stream. WriteFileRecord appends a length-prefixed bare name and the file's bytes,
 * reporting where the record starts and how many content bytes it holds. ExtractFileRecord seeks
 * to such a start, checks the stored name and size against the archive and a RestoreSession byte
 * budget, then creates the target file. Failures set a code through ErrorStatus and return false.
 */
#include "nav/backup_items.h"

#include <string>

#include "core/growth.h"
#include "core/str_internal.h"
#include "nav/backup_names.h"

namespace vm::backup {
namespace {

// As a divisor: with 170 bytes left in the stream, ReadList accepts at most 10 entries.
constexpr int64_t kListEntryMinimum = 1 + 8 + 8;

// Lets callers set the code and bail out in one `return Fail(...)`.
bool Fail(ErrorStatus err, int32_t code) {
  *err = code;
  return false;
}

}  // namespace

BackupItem::BackupItem(std::string_view name, int64_t offset, int64_t size, bool selected)
    : name_(StrNew(name)), offset_(offset), selected_(selected ? 1 : 0), size_(size) {}

BackupItem::~BackupItem() { StrDelete(name_); }

void BackupItem::SetName(const Str* name) {
  if (!StrAssign(name_, StrView(name))) throw CException("Out of memory");
}

// When full, the array is replaced by a larger one sized by GrowCapacity and the pointers are
// moved over. Returns the new item's index, and the list then owns the item.
int32_t BackupItemList::Add(CNavBackupItem* item) {
  if (count_ == capacity_) {
    const int32_t grown = GrowCapacity(capacity_);
    auto** bigger = new CNavBackupItem*[static_cast<size_t>(grown)];
    for (int32_t i = 0; i < count_; ++i) bigger[i] = items_[i];
    delete[] items_;
    items_ = bigger;
    capacity_ = grown;
  }
  items_[count_] = item;
  return count_++;
}

CNavBackupItem* BackupItemList::Get(int32_t index) {
  // Out-of-range indexes give nullptr instead of failing.
  return index >= 0 && index < count_ ? items_[index] : nullptr;
}

void BackupItemList::Clear() {
  // Each item is deleted here, so items must not be freed elsewhere.
  for (int32_t i = 0; i < count_; ++i) delete items_[i];
  delete[] items_;
  items_ = nullptr;
  count_ = capacity_ = 0;
}

void BackupItemList::Append(std::string_view name, int64_t offset, int64_t size, bool selected) {
  auto* item = new BackupItem(name, offset, size, selected);
  Add(item);
}

bool WriteList(CStream* s, BackupItemList& list, ErrorStatus err) {
  // The selected flag is not stored; ReadList applies one value to every entry it reads.
  if (!StreamWriteUInt32(s, static_cast<uint32_t>(list.GetCount()), err)) return false;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    CNavBackupItem* item = list.Get(i);
    if (!StreamWriteString8(s, item->GetName(), err) || !StreamWriteInt64(s, item->GetOffset(), err) ||
        !StreamWriteInt64(s, item->GetSize(), err))
      return false;
  }
  return true;
}

bool ReadList(CStream* s, BackupItemList* list, bool selected, ErrorStatus err) {
  uint32_t count;
  if (!StreamReadUInt32(s, &count, err)) return false;
  // Every entry takes at least 17 bytes: a count the rest cannot hold is
  // damage, not a reason to allocate.
  if (static_cast<int64_t>(count) > s->GetRemaining() / kListEntryMinimum) return Fail(err, kFormatError);
  std::string name;
  for (uint32_t i = 0; i < count; ++i) {
    int64_t offset, size;
    if (!StreamReadString8(s, &name, err) || !StreamReadInt64(s, &offset, err) ||
        !StreamReadInt64(s, &size, err))
      return false;
    list->Append(name, offset, size, selected);
  }
  return true;
}

bool WriteFileRecord(CStream* archive, std::string_view path, int64_t* offset, int64_t* size,
                     ErrorStatus err) {
  *offset = archive->GetPosition();
  *size = 0;
  CBufferedFileStream source(err, path, kStreamModeRead, kCopyBuffer);
  if (*err != 0) return false;
  const std::string_view name = BareFileName(path);
  if (!StreamWriteUInt32(archive, static_cast<uint32_t>(name.size()), err)) return false;
  if (!name.empty() && !StreamWriteBytes(archive, name.data(), static_cast<int32_t>(name.size()), err))
    return false;
  const int64_t bytes = source.GetSize();
  // A short copy fails with *size left at 0, though *offset is already set.
  if (StreamCopy(archive, &source, bytes, err) != bytes || *err != 0) return false;
  *size = bytes;
  return source.Close(err);
}

bool RestoreSession::Take(int64_t bytes, ErrorStatus err) {
  // Negative amounts are rejected so they cannot raise the budget.
  if (bytes < 0 || bytes > left_) return Fail(err, kFormatError);
  left_ -= bytes;
  return true;
}

bool ExtractFileRecord(CStream* archive, int64_t offset, int64_t size, std::string_view folder, bool replace,
                       RestoreSession& session, std::string* written, ErrorStatus err) {
  if (archive->SeekTo(offset, err) < 0 || *err != 0) return false;
  std::string stored;
  if (!StreamReadString32(archive, &stored, err)) return false;
  const std::string_view bare = BareFileName(stored);
  if (!IsRestorableName(bare)) return Fail(err, kFormatError);
  // The size must lie inside the archive: no file is made for a record that
  // cannot be copied whole.
  if (size < 0 || size > archive->GetRemaining()) return Fail(err, kFormatError);
  // Charges the header as well as the content: offset 100, position 110 after the name, size 50
  // takes 60.
  if (!session.Take(archive->GetPosition() - offset + size, err)) return false;
  const std::string target =
      replace ? std::string(folder) + std::string(bare) : session.names().PathFor(folder, bare);
  CBufferedFileStream file(err, target, kStreamModeCreate, kCopyBuffer);
  if (*err != 0) return false;
  // Set before copying, so a caller still learns which file was created when the copy fails.
  if (written != nullptr) *written = target;
  if (StreamCopy(&file, archive, size, err) != size || *err != 0) return false;
  return file.Close(err);
}

}  // namespace vm::backup
