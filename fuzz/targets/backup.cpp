// The archive reader over arbitrary bytes: the archive is opened expecting
// either kind, every directory list is read, and every section is restored
// into a scratch folder: twice (the second time over what the first made),
// then deleting what is there first. However hostile the archive, files may
// appear only in the folders the restores were given (tracks, database,
// new logbook folders) and nothing may change or disappear outside them;
// the folders around hold files that the restores must leave alone.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "fuzz_support.h"
#include "vmlib/backup.h"

namespace {
namespace fs = std::filesystem;

struct Deleter {
  void operator()(CObject* o) const { ObjectDelete(o); }
};
template <class T>
using Owned = std::unique_ptr<T, Deleter>;

constexpr char kKeep[] = "keep";
// Names a restore might aim at, placed beside the archive and beside the
// restore folder.
const char* const kSentinels[] = {"keep.trk", "keep.a4lb", "Logbook.a4lb", "gps.adb"};

// root/archive.a4db, root/<sentinels>, root/outer/<sentinels>,
// root/outer/restore/ (made anew for every input).
struct Layout {
  vmfuzz::ScratchFolder root{"backup"};
  std::string archive = root.path() + "/archive.a4db";
  std::string outer = root.path() + "/outer";
  std::string restore = outer + "/restore";

  Layout() {
    fs::create_directories(outer);
    for (const char* name : kSentinels) {
      std::ofstream(root.path() + "/" + name) << kKeep;
      std::ofstream(outer + "/" + name) << kKeep;
    }
  }
};

Layout& Scratch() {
  static Layout layout;  // removed at exit
  return layout;
}

[[noreturn]] void Escaped(const std::string& what, const fs::path& where) {
  std::fprintf(stderr, "the archive reached outside the restore folder: %s %s\n", what.c_str(),
               where.c_str());
  std::abort();
}

bool Inside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() + 1 && path.compare(0, folder.size() + 1, folder + "/") == 0 &&
         path.find("/../") == std::string::npos;
}

int32_t Thumbnail(const char* file, const char* thumbnailFile, int32_t, int32_t) {
  if (!Inside(file, Scratch().restore)) Escaped("restored a picture to", file);
  if (!Inside(thumbnailFile, Scratch().restore)) Escaped("asked for a thumbnail at", thumbnailFile);
  return 0;
}

// True for what the restores may make: files directly in the track and
// database folders, logbook folders directly in the logbook folder and
// files directly in those. None of it a link: restores make none.
bool Restorable(const fs::directory_entry& entry) {
  const Layout& s = Scratch();
  if (entry.is_symlink()) return false;
  const fs::path parent = entry.path().parent_path();
  if (parent == s.restore)
    return entry.is_directory() &&
           (entry.path().filename() == "tracks" || entry.path().filename() == "database" ||
            entry.path().filename() == "logbooks");
  if (parent == s.restore + "/tracks" || parent == s.restore + "/database") return entry.is_regular_file();
  if (parent == s.restore + "/logbooks") return entry.is_directory();
  return parent.parent_path() == s.restore + "/logbooks" && entry.is_regular_file();
}

// Every entry of the scratch folder is the archive, a sentinel with its
// text, or something the restores may make.
void CheckNothingEscaped(size_t archiveSize) {
  const Layout& s = Scratch();
  std::error_code ec;
  if (fs::file_size(s.archive, ec) != archiveSize || ec) Escaped("changed the archive", s.archive);
  for (const std::string& folder : {s.root.path(), s.outer})
    for (const char* name : kSentinels) {
      std::ifstream in(folder + "/" + name);
      const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (text != kKeep) Escaped("changed or deleted", folder + "/" + name);
    }
  for (const auto& entry : fs::recursive_directory_iterator(s.root.path())) {
    const std::string path = entry.path().string();
    if (path == s.archive || path == s.outer || path == s.restore) continue;
    if (Inside(path, s.restore)) {
      if (!Restorable(entry)) Escaped("made", entry.path());
      continue;
    }
    const std::string name = entry.path().filename().string();
    const std::string parent = entry.path().parent_path().string();
    bool sentinel = false;
    for (const char* n : kSentinels)
      sentinel = sentinel || (name == n && (parent == s.root.path() || parent == s.outer));
    if (!sentinel) Escaped("made", entry.path());
  }
}

volatile uint64_t g_sink;  // offsets and sizes are any int64: summed unsigned

// Reads every entry of a list through the interface, as a caller listing
// the archive does, and selects it for restoring (replacing every other one).
template <class Get>
void ReadAndSelect(int32_t count, Get get) {
  uint64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    CNavBackupItem* item = get(i);
    if (item == nullptr) std::abort();  // inside 0..count-1 every entry exists
    const Str* name = item->GetName();
    for (int32_t k = 0; k < name->length; ++k) sum += static_cast<unsigned char>(name->text[k]);
    sum += static_cast<uint64_t>(item->GetOffset()) + static_cast<uint64_t>(item->GetSize()) +
           item->GetReserved() + item->GetReplaceExisting();
    item->SetSelected(true);
    item->SetReplaceExisting(i % 2 == 1);
  }
  if (get(-1) != nullptr || get(count) != nullptr) std::abort();
  g_sink = sum;
}

void ReadLists(CNavBackup* b) {
  ReadAndSelect(b->GetChartCollectionCount(), [b](int32_t i) { return b->GetChartCollection(i); });
  ReadAndSelect(b->GetLogbookCount(), [b](int32_t i) { return b->GetLogbook(i); });
  ReadAndSelect(b->GetTextProfileACount(), [b](int32_t i) { return b->GetTextProfileA(i); });
  ReadAndSelect(b->GetTextProfileBCount(), [b](int32_t i) { return b->GetTextProfileB(i); });
  ReadAndSelect(b->GetTrackCount(), [b](int32_t i) { return b->GetTrack(i); });
  g_sink = static_cast<uint64_t>(b->GetContents()) + static_cast<uint64_t>(b->GetDatabaseOffset()) +
           static_cast<uint64_t>(b->GetDatabaseSize());
}

void RestoreEverything(CNavBackup* b) {
  const std::string& restore = Scratch().restore;
  int32_t err = 0;
  for (const bool clearFirst : {false, true}) {
    Owned<CChartCollectionList> charts(ChartCollectionListCreate());
    b->RestoreChartCollections(charts.get(), clearFirst, &err);
    b->RestoreChartCollections(charts.get(), clearFirst, &err);
    Owned<CTextProfileList> a(TextProfileListCreate()), c(TextProfileListCreate());
    b->RestoreTextProfilesA(a.get(), clearFirst, &err);
    b->RestoreTextProfilesA(a.get(), clearFirst, &err);
    b->RestoreTextProfilesB(c.get(), clearFirst, &err);
  }

  fs::create_directories(restore + "/database");
  const vmfuzz::OwnedStr database(restore + "/database/gps.adb");
  b->RestoreDatabaseFile(database.get(), &err);
  b->RestoreDatabaseFile(database.get(), &err);
  vmfuzz::Trace("database", 0, err);

  fs::create_directories(restore + "/tracks");
  const vmfuzz::OwnedStr tracks(restore + "/tracks");
  for (const bool deleteExisting : {false, false, true}) {
    b->RestoreTracks(tracks.get(), deleteExisting, &err);
    vmfuzz::Trace("tracks", deleteExisting, err);
  }

  const vmfuzz::OwnedStr logbooks(restore + "/logbooks/");
  for (const bool deleteExisting : {false, false, true}) {
    b->RestoreLogbooks(logbooks.get(), deleteExisting, &err);
    vmfuzz::Trace("logbooks", deleteExisting, err);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vmfuzz::EnsureLibrary();
  const Layout& s = Scratch();
  vmfuzz::WriteBytes(s.archive, data, size);
  std::error_code ec;
  fs::remove_all(s.restore, ec);
  fs::create_directories(s.restore);

  const vmfuzz::OwnedStr path(s.archive);
  for (const uint8_t kind : {0, 1}) {
    int32_t err = -1;
    Owned<CNavBackup> backup(NavBackupCreate(path.get(), kind, Thumbnail, &err));
    vmfuzz::Trace("open", kind, err);
    if (!backup) continue;
    if (err != 0 || backup->GetKind() != kind) std::abort();  // opened means of the kind asked for
    ReadLists(backup.get());
    RestoreEverything(backup.get());
  }
  CheckNothingEscaped(size);
  return 0;
}
