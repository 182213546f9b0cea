// NavBackupCreate: the header and directory of an archive, and the restores.
#include <strings.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/str_internal.h"
#include "nav/backup_items.h"
#include "nav/backup_names.h"
#include "platform/posix_files.h"

namespace vm::backup {
namespace {

constexpr int32_t kPathNotFound = 0x15;
constexpr int32_t kDeleteFailed = 0x1000D;
constexpr int32_t kThumbnailWidth = 225;
constexpr int32_t kThumbnailHeight = 150;
// The int64 at a logbook item's offset that points at its subdirectory list; it is charged to the
// session with the list.
constexpr int64_t kSubDirectoryOffsetSize = 8;

// Sets the code and returns false, so callers can write "return Fail(...)" or "ok = Fail(...)".
bool Fail(ErrorStatus err, int32_t code) {
  *err = code;
  return false;
}

// A seek counts as done only when it returns a non-negative position and leaves the status at 0.
bool SeekItem(CStream* s, CNavBackupItem* item, ErrorStatus err) {
  return s->SeekTo(item->GetOffset(), err) >= 0 && *err == 0;
}

std::string PathText(const Str* s) { return std::string(StrView(s)); }

// Every entry of folder matching pattern, in name order; subfolders too when
// recursive.
void FindFiles(const std::string& folder, const char* pattern, bool recursive,
               std::vector<std::string>* out) {
  Str* search = StrNew(folder + pattern);
  FileFindHandle handle = nullptr;
  FileFindData data;
  int32_t status = 0;
  for (bool more = FileFindFirst(search, &handle, &data, &status); more;
       more = FileFindNext(handle, &data, &status))
    if ((data.attributes & kFileAttributeDirectory) == 0) out->push_back(folder + data.name);
  FileFindClose(handle);
  StrDelete(search);
  // Subfolders are found by a separate listing, since the pattern search keeps only files and
  // would skip folders whose names do not match.
  if (!recursive) return;
  std::vector<std::string> names;
  if (!sys::ListDirectory(folder, &names)) return;
  for (const std::string& name : names)
    if (sys::IsDirectory(folder + name)) FindFiles(folder + name + "/", pattern, true, out);
}

class Backup final : public CNavBackup {
public:
  Backup(std::string_view path, NavThumbnailCallback callback) : path_(StrNew(path)), thumbnail_(callback) {}
  ~Backup() override { StrDelete(path_); }

  void Open(uint8_t expectedKind, ErrorStatus err);

  CNavBackupItem* GetChartCollection(int32_t index) override { return charts_.Get(index); }
  int32_t GetChartCollectionCount() override { return charts_.GetCount(); }
  int32_t GetContents() override { return contents_; }
  // Archives of a nonzero kind report the separate database file record; kind 0 reports the
  // embedded one.
  int64_t GetDatabaseOffset() override { return kind_ != 0 ? databaseFileOffset_ : embeddedOffset_; }
  int64_t GetDatabaseSize() override { return kind_ != 0 ? databaseFileSize_ : embeddedSize_; }
  CNavBackupItem* GetLogbook(int32_t index) override { return logbooks_.Get(index); }
  int32_t GetLogbookCount() override { return logbooks_.GetCount(); }
  CNavBackupItem* GetTextProfileA(int32_t index) override { return profilesA_.Get(index); }
  int32_t GetTextProfileACount() override { return profilesA_.GetCount(); }
  CNavBackupItem* GetTextProfileB(int32_t index) override { return profilesB_.Get(index); }
  int32_t GetTextProfileBCount() override { return profilesB_.GetCount(); }
  CNavBackupItem* GetTrack(int32_t index) override { return tracks_.Get(index); }
  int32_t GetTrackCount() override { return tracks_.GetCount(); }
  uint8_t GetKind() override { return kind_; }
  void RestoreChartCollections(CChartCollectionList* target, bool clearFirst, ErrorStatus err) override;
  void RestoreDatabaseFile(const Str* targetPath, ErrorStatus err) override;
  void RestoreLogbooks(const Str* targetFolder, bool deleteExisting, ErrorStatus err) override;
  void RestoreTextProfilesA(CTextProfileList* target, bool clearFirst, ErrorStatus err) override {
    RestoreTextProfiles(profilesA_, target, clearFirst, err);
  }
  void RestoreTextProfilesB(CTextProfileList* target, bool clearFirst, ErrorStatus err) override {
    RestoreTextProfiles(profilesB_, target, clearFirst, err);
  }
  void RestoreTracks(const Str* targetFolder, bool deleteExisting, ErrorStatus err) override;

private:
  bool ReadDirectory(CStream* s, ErrorStatus err);
  void RestoreTextProfiles(BackupItemList& items, CTextProfileList* target, bool clearFirst, ErrorStatus err);
  bool RestoreLogbook(CStream* s, CNavBackupItem* item, const std::string& folder, RestoreSession& session,
                      ErrorStatus err);

  int64_t databaseFileOffset_ = 0;
  int64_t databaseFileSize_ = 0;
  int32_t contents_ = 0;
  int64_t embeddedOffset_ = 0;
  int64_t embeddedSize_ = 0;
  Str* path_;
  uint8_t kind_ = 0;
  NavThumbnailCallback thumbnail_;
  BackupItemList charts_, logbooks_, profilesA_, profilesB_, tracks_;
  int64_t directoryOffset_ = 0;
};

// The header is 13 magic bytes (no terminating NUL), a uint32 version, a uint8 kind and the int64
// directory offset: 13 + 4 + 1 puts the offset at 18 and the header ends at 26. The directory then
// holds the chart list, database file offset and size, embedded offset and size, then the logbook,
// profile A, profile B and track lists.
bool Backup::ReadDirectory(CStream* s, ErrorStatus err) {
  uint8_t magic[kMagicSize];
  if (!StreamReadBytes(s, magic, kMagicSize, err)) return false;
  if (std::memcmp(magic, kMagic, kMagicSize) != 0) return Fail(err, 0x10020);
  uint32_t version;
  if (!StreamReadUInt32(s, &version, err)) return false;
  // A newer version gets 0x10022, any other mismatch 0x10021.
  if (version > kVersion) return Fail(err, 0x10022);
  if (version != kVersion) return Fail(err, 0x10021);
  if (!StreamReadUInt8(s, &kind_, err) || !StreamReadInt64(s, &directoryOffset_, err)) return false;
  // An archive left incomplete still has the offset 0 here.
  if (directoryOffset_ < kHeaderSize) return Fail(err, kFormatError);
  if (s->SeekTo(directoryOffset_, err) < 0 || *err != 0) return false;
  // Items of a nonzero-kind archive start selected, those of kind 0 unselected.
  const bool selected = kind_ != 0;
  return ReadList(s, &charts_, selected, err) && StreamReadInt64(s, &databaseFileOffset_, err) &&
         StreamReadInt64(s, &databaseFileSize_, err) && StreamReadInt64(s, &embeddedOffset_, err) &&
         StreamReadInt64(s, &embeddedSize_, err) && ReadList(s, &logbooks_, selected, err) &&
         ReadList(s, &profilesA_, selected, err) && ReadList(s, &profilesB_, selected, err) &&
         ReadList(s, &tracks_, selected, err);
}

void Backup::Open(uint8_t expectedKind, ErrorStatus err) {
  CBufferedFileStream s(err, path_, kStreamModeRead, kCopyBuffer);
  if (*err != 0) return;
  ReadDirectory(&s, err);
  // The kind is checked before the read status, so a kind mismatch reports kFormatError over any
  // read error; a read that failed before the kind leaves kind_ 0, which keeps its own error only
  // when 0 was expected.
  if (kind_ != expectedKind) {
    *err = kFormatError;
    return;
  }
  if (*err != 0) return;
  // One bit per list that is not empty; the database bit is set when either the file pair or the
  // embedded pair has a positive offset and size.
  contents_ =
      (charts_.GetCount() > 0 ? kBackupChartCollections : 0) |
      ((databaseFileOffset_ > 0 && databaseFileSize_ > 0) || (embeddedOffset_ > 0 && embeddedSize_ > 0)
           ? kBackupDatabase
           : 0) |
      (logbooks_.GetCount() > 0 ? kBackupLogbooks : 0) |
      (profilesA_.GetCount() > 0 ? kBackupTextProfilesA : 0) |
      (profilesB_.GetCount() > 0 ? kBackupTextProfilesB : 0) | (tracks_.GetCount() > 0 ? kBackupTracks : 0);
}

void Backup::RestoreChartCollections(CChartCollectionList* target, bool clearFirst, ErrorStatus err) {
  CBufferedFileStream s(err, path_, kStreamModeRead, kCopyBuffer);
  if (*err != 0) return;
  // Clearing comes before any record is read, so a later failure leaves the target cleared, and
  // every early return skips the Save at the end.
  if (clearFirst) target->Clear();
  // Each restore call gets its own budget, the archive's whole size.
  RestoreSession session(s.GetSize());
  for (int32_t i = 0; i < charts_.GetCount(); ++i) {
    CNavBackupItem* item = charts_.Get(i);
    if (!item->GetSelected()) continue;
    // The existing collection of the same name is deleted before its record is read, so a failing
    // record still costs it.
    if (item->GetReplaceExisting()) {
      const int32_t existing = target->FindByName(item->GetName());
      if (existing >= 0) target->Delete(existing);
    }
    if (!SeekItem(&s, item, err)) return;
    Str* name = StrNew("");
    uint32_t count = 0;
    bool ok = StreamReadString8(&s, name, err) && StreamReadUInt32(&s, &count, err);
    // The count is checked against the bytes left before any collection is made, so a huge count
    // from a damaged record is refused without being looped over.
    if (ok && static_cast<int64_t>(count) > s.GetRemaining() / kChartIdSize) ok = Fail(err, kFormatError);
    // Charges the name and count bytes read since the record's start plus the ids: a header of 10
    // bytes with 4 ids takes 10 + 4 × kChartIdSize.
    if (ok) ok = session.Take(s.GetPosition() - item->GetOffset() + int64_t{count} * kChartIdSize, err);
    if (!ok || *err != 0) {
      StrDelete(name);
      return;
    }
    CChartCollection* collection = target->Create(name);
    StrDelete(name);
    std::array<uint8_t, kChartIdSize> id;
    for (uint32_t k = 0; k < count; ++k) {
      if (!StreamReadBytes(&s, id.data(), kChartIdSize, err)) return;
      collection->AddChartId(id.data());
    }
  }
  target->Save(err);
}

void Backup::RestoreDatabaseFile(const Str* targetPath, ErrorStatus err) {
  *err = 0;
  // Only the separate database file record is restored here, never the embedded one.
  if (databaseFileOffset_ == 0 || databaseFileSize_ == 0) {
    *err = kFormatError;
    return;
  }
  CBufferedFileStream s(err, path_, kStreamModeRead, kCopyBuffer);
  if (*err != 0) return;
  RestoreSession session(s.GetSize());
  // Only the folder part of targetPath is used: the file takes the bare name stored in its record
  // and always overwrites an existing file of that name.
  ExtractFileRecord(&s, databaseFileOffset_, databaseFileSize_, FolderOf(StrView(targetPath)), true, session,
                    nullptr, err);
}

// Seeks to the item, makes the folder when missing, follows the int64 at the item to the logbook's
// own file list, and extracts each file into the folder.
bool Backup::RestoreLogbook(CStream* s, CNavBackupItem* item, const std::string& folder,
                            RestoreSession& session, ErrorStatus err) {
  if (!SeekItem(s, item, err)) return false;
  if (!sys::IsDirectory(folder)) {
    Str* f = StrNew(folder);
    const bool made = DirCreate(f, err);
    StrDelete(f);
    if (!made) return false;
  }
  int64_t subDirectory;
  if (!StreamReadInt64(s, &subDirectory, err) || s->SeekTo(subDirectory, err) < 0 || *err != 0) return false;
  BackupItemList files;
  // The list bytes are charged before any file is extracted, so a subdirectory that points into
  // shared bytes is refused early.
  if (!ReadList(s, &files, kind_ != 0, err) ||
      !session.Take(kSubDirectoryOffsetSize + s->GetPosition() - subDirectory, err))
    return false;
  for (int32_t i = 0; i < files.GetCount(); ++i) {
    CNavBackupItem* file = files.Get(i);
    std::string written;
    if (!ExtractFileRecord(s, file->GetOffset(), file->GetSize(), folder, file->GetReplaceExisting(), session,
                           &written, err))
      return false;
    if (thumbnail_ != nullptr) {
      // The extension is cut only when its dot follows the last slash: "/x/Logbook1/img.jpg" gives
      // "/x/Logbook1/img Thumb.jpg", while "/a.b/c" gives "/a.b/c Thumb.jpg".
      const size_t slash = written.rfind('/');
      const size_t dot = written.rfind('.');
      const std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                   ? written.substr(0, dot)
                                   : written;
      const std::string thumb = base + " Thumb.jpg";
      thumbnail_(written.c_str(), thumb.c_str(), kThumbnailWidth, kThumbnailHeight);
    }
  }
  const std::string logbookPath = folder + "Logbook.a4lb";
  // When the restored files include Logbook.a4lb, its stored name is set to the directory entry's
  // name if they differ other than in case, and saved.
  if (sys::IsFile(logbookPath)) {
    Str* p = StrNew(logbookPath);
    CNavLogbook* logbook = NavLogbookOpen(p, thumbnail_, err);
    StrDelete(p);
    if (logbook == nullptr) return false;
    if (strcasecmp(PathText(logbook->GetName()).c_str(), PathText(item->GetName()).c_str()) != 0) {
      logbook->SetName(item->GetName());
      logbook->Save(err);
    }
    delete logbook;
    if (*err != 0) return false;
  }
  return true;
}

void Backup::RestoreLogbooks(const Str* targetFolder, bool deleteExisting, ErrorStatus err) {
  *err = 0;
  // The given folder is created as given when its "/"-ended form is not a directory.
  const std::string root = WithSeparator(StrView(targetFolder));
  if (!sys::IsDirectory(root) && !DirCreate(targetFolder, err)) return;
  // The archive is opened before anything is deleted, so an archive that cannot be opened deletes
  // no logbooks.
  CBufferedFileStream s(err, path_, kStreamModeRead, kCopyBuffer);
  if (*err != 0) return;
  if (deleteExisting) {
    std::vector<std::string> found;
    // Every .a4lb under the root, in subfolders too, is deleted through NavLogbookDelete; the
    // first failure stops the restore.
    FindFiles(root, "*.a4lb", true, &found);
    for (const std::string& file : found) {
      Str* f = StrNew(file);
      NavLogbookDelete(f, err);
      StrDelete(f);
      if (*err != 0) return;
    }
  }
  RestoreSession session(s.GetSize());
  // n carries over between items, so numbers already passed are not tested again: with Logbook1
  // and Logbook2 present, the first item goes to Logbook3 and the next starts testing at 4.
  int32_t n = 1;
  for (int32_t i = 0; i < logbooks_.GetCount(); ++i) {
    CNavBackupItem* item = logbooks_.Get(i);
    if (!item->GetSelected()) continue;
    while (sys::IsDirectory(root + "Logbook" + std::to_string(n))) ++n;
    const std::string folder = root + "Logbook" + std::to_string(n) + "/";
    ++n;
    if (!RestoreLogbook(&s, item, folder, session, err)) return;
  }
}

// A profile record read whole before anything of it reaches the target.
struct ProfileRecord {
  // Column name and type; then per field the bound column index (or kTextProfileUnbound) and its
  // format text.
  std::vector<std::pair<std::string, uint8_t>> columns;
  std::vector<std::pair<uint8_t, std::string>> fields;
  std::string name;
  uint8_t separator1 = 0, separator2 = 0;
};

// Layout: uint8 column count, each column a string8 name and uint8 type; uint8 field count, each
// field a uint8 column and string8 format; then the string8 name and two separator bytes. Both
// counts are single bytes, so at most 255 of each.
bool ReadProfile(CStream* s, ProfileRecord* r, ErrorStatus err) {
  uint8_t count;
  if (!StreamReadUInt8(s, &count, err)) return false;
  std::string text;
  for (int i = 0; i < count; ++i) {
    uint8_t type;
    if (!StreamReadString8(s, &text, err) || !StreamReadUInt8(s, &type, err)) return false;
    r->columns.emplace_back(text, type);
  }
  if (!StreamReadUInt8(s, &count, err)) return false;
  for (int i = 0; i < count; ++i) {
    uint8_t column;
    if (!StreamReadUInt8(s, &column, err) || !StreamReadString8(s, &text, err)) return false;
    // A field must name a column read before it: with 3 columns, index 3 is refused unless it is
    // kTextProfileUnbound.
    if (column != kTextProfileUnbound && column >= r->columns.size()) return Fail(err, kFormatError);
    r->fields.emplace_back(column, text);
  }
  return StreamReadString8(s, &r->name, err) && StreamReadUInt8(s, &r->separator1, err) &&
         StreamReadUInt8(s, &r->separator2, err);
}

void Backup::RestoreTextProfiles(BackupItemList& items, CTextProfileList* target, bool clearFirst,
                                 ErrorStatus err) {
  CBufferedFileStream s(err, path_, kStreamModeRead, kCopyBuffer);
  if (*err != 0) return;
  if (clearFirst) target->Clear();
  RestoreSession session(s.GetSize());
  for (int32_t i = 0; i < items.GetCount(); ++i) {
    CNavBackupItem* item = items.Get(i);
    if (!item->GetSelected()) continue;
    if (item->GetReplaceExisting()) {
      const int32_t existing = target->FindByName(item->GetName());
      if (existing >= 0) target->Delete(existing);
    }
    ProfileRecord r;
    // The whole record is read and charged before Create, so a malformed record adds no profile of
    // its own, though profiles made for earlier items stay in the target unsaved.
    if (!SeekItem(&s, item, err) || !ReadProfile(&s, &r, err) ||
        !session.Take(s.GetPosition() - item->GetOffset(), err))
      return;
    CTextProfile* profile = target->Create();
    for (const auto& [name, type] : r.columns) {
      Str* n = StrNew(name);
      profile->AddColumn(n, type);
      StrDelete(n);
    }
    profile->SetFieldCount(static_cast<int32_t>(r.fields.size()));
    for (int32_t f = 0; f < profile->GetFieldCount(); ++f) {
      // A failing bind returns with this profile already in the target and only partly filled.
      profile->BindField(f, r.fields[static_cast<size_t>(f)].first, err);
      if (*err != 0) return;
      Str* format = StrNew(r.fields[static_cast<size_t>(f)].second);
      profile->SelectFieldFormat(f, format);
      StrDelete(format);
    }
    Str* name = StrNew(r.name);
    profile->SetName(name);
    StrDelete(name);
    profile->SetSeparators(static_cast<char>(r.separator1), static_cast<char>(r.separator2));
  }
  target->Save(err);
}

void Backup::RestoreTracks(const Str* targetFolder, bool deleteExisting, ErrorStatus err) {
  *err = 0;
  const std::string folder = WithSeparator(StrView(targetFolder));
  // Unlike logbooks, the track folder must already exist; an empty or missing folder gives
  // kPathNotFound.
  if (folder.empty() || !sys::IsDirectory(folder)) {
    *err = kPathNotFound;
    return;
  }
  CBufferedFileStream s(err, path_, kStreamModeRead, kCopyBuffer);
  if (*err != 0) return;
  if (deleteExisting) {
    std::vector<std::string> found;
    // Only .trk files directly in the folder are deleted, not those in subfolders, and a failed
    // delete reports kDeleteFailed in place of the delete's own code.
    FindFiles(folder, "*.trk", false, &found);
    for (const std::string& file : found) {
      Str* f = StrNew(file);
      const bool deleted = FileDelete(f, err);
      StrDelete(f);
      if (!deleted) {
        *err = kDeleteFailed;
        return;
      }
    }
  }
  RestoreSession session(s.GetSize());
  for (int32_t i = 0; i < tracks_.GetCount(); ++i) {
    CNavBackupItem* item = tracks_.Get(i);
    if (!item->GetSelected()) continue;
    if (!ExtractFileRecord(&s, item->GetOffset(), item->GetSize(), folder, item->GetReplaceExisting(),
                           session, nullptr, err))
      return;
  }
  *err = 0;
}

}  // namespace
}  // namespace vm::backup

// Returns the archive only when opening succeeded with no error; otherwise it is deleted and
// nullptr returned with the status set, 0x6 when allocation in construction or opening throws.
VMLIB_EXPORT CNavBackup* NavBackupCreate(const Str* path, uint8_t expectedKind,
                                         NavThumbnailCallback thumbnailCallback, ErrorStatus err) {
  *err = 0;
  try {
    auto* backup = new vm::backup::Backup(vm::StrView(path), thumbnailCallback);
    backup->Open(expectedKind, err);
    if (*err == 0) return backup;
    delete backup;
  } catch (const std::bad_alloc&) {
    *err = 0x6;
  }
  return nullptr;
}
