// The waypoint database readers (format 2.0.0.0 and 1.0.0.0) over arbitrary
// bytes, through OpenDatabase: once as a file of their own, once embedded at
// an offset inside a larger file, in a loading bracket with progress.
//
// A database that opens is walked field by field, saved and opened again:
// whatever the readers accept must be saved and read back. For the current
// format both opens and the saved copy must hold the same contents (old
// files get new GUIDs on every read, and their names may exceed what the
// current format keeps).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "vmlib/bmp.h"
#include "vmlib/progress.h"
#include "vmlib/waypoints.h"
#include "waypoints/store_compare.h"

namespace {

constexpr int64_t kOffset = 37;

struct ObjectDeleter {
  void operator()(CObject* o) const { ObjectDelete(o); }
};
template <class T>
using Owned = std::unique_ptr<T, ObjectDeleter>;

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "waypoint database: %s\n", what);
  std::abort();
}

Owned<CWaypointManager> NewManager() {
  Owned<CBmp32> icon(Bmp32Create(4, 4, false)), overlay(Bmp32Create(2, 2, false));
  const vmfuzz::OwnedStr face("Tahoma");
  return Owned<CWaypointManager>(WaypointManagerCreate(icon.get(), overlay.get(), 0, 2.0f, 2.0f, face.get(),
                                                       10, 0, 0xFF000000u, 8, 0, 0xFF000000u, 5));
}

// Opens the database at offset of path in a bracket of its own, with a
// progress object; a GUID shared with the built-in objects makes EndLoading
// throw, which is the documented answer, not a fault.
CWaypointDatabase* OpenInBracket(CWaypointManager* manager, const std::string& path, int64_t offset) {
  Owned<CProgress> progress(ProgressCreate(nullptr, nullptr));
  const vmfuzz::OwnedStr p(path);
  int32_t err = 0;
  manager->BeginLoading(1, progress.get());
  CWaypointDatabase* db = manager->OpenDatabase(p.get(), offset, &err);
  try {
    manager->EndLoading();
  } catch (const CException&) {
    return nullptr;
  }
  vmfuzz::Trace("at offset", db != nullptr ? db->GetWaypointCount() : -1, err);
  return db;
}

// Saves db and opens the copy in a new manager; both must work.
void SaveAndReopen(CWaypointManager* manager, CWaypointDatabase* db, bool currentFormat) {
  const vmfuzz::ScratchFile saved(nullptr, 0, ".saved");
  const vmfuzz::OwnedStr path(saved.path());
  int32_t err = 0;
  db->SaveAs(path.get(), &err);
  vmfuzz::Trace("save", 0, err);
  Require(err == 0, "a database that was read could not be saved");
  Owned<CWaypointManager> again = NewManager();
  CWaypointDatabase* copy = again->OpenDatabase(path.get(), 0, &err);
  Require(copy != nullptr && err == 0, "a saved database could not be read back");
  if (currentFormat) Require(vm::SameStoreContents(manager, again.get()), "the saved copy differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vmfuzz::EnsureLibrary();
  const bool currentFormat = size >= 16 && data[12] == 0 && data[13] == 0 && data[14] == 0 && data[15] == 2;

  const vmfuzz::ScratchFile file(data, size, ".wpt");
  const vmfuzz::OwnedStr path(file.path());
  Owned<CWaypointManager> alone = NewManager();
  int32_t err = 0;
  CWaypointDatabase* db = alone->OpenDatabase(path.get(), 0, &err);
  vmfuzz::Trace("open", db != nullptr ? db->GetWaypointCount() : -1, err);
  Require((db != nullptr) == (err == 0), "an open answered a database and a failure, or neither");
  if (db != nullptr) {
    Require(vm::SameStoreContents(alone.get(), alone.get()), "a store differs from itself");
    SaveAndReopen(alone.get(), db, currentFormat);
  }

  // Archive bytes before the database and more after it.
  std::vector<uint8_t> embedded(static_cast<size_t>(kOffset) + size + 16, 0x5A);
  std::fill_n(embedded.begin(), kOffset, 0xA5);
  if (size != 0) std::memcpy(embedded.data() + kOffset, data, size);
  const vmfuzz::ScratchFile archive(embedded.data(), embedded.size(), ".a4db");
  Owned<CWaypointManager> inside = NewManager();
  CWaypointDatabase* db2 = OpenInBracket(inside.get(), archive.path(), kOffset);
  if (currentFormat && db != nullptr && db2 != nullptr)
    Require(vm::SameStoreContents(alone.get(), inside.get()), "the embedded copy reads differently");
  return 0;
}
