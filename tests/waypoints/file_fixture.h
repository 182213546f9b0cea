// Helpers of the database file tests: a store with a scratch folder, byte
// builders for hand-made files, and saving and opening through the manager.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "nav/track_fixtures.h"
#include "store_fixture.h"
#include "support/test_support.h"
#include "waypoints/file_format.h"
#include "waypoints/store_compare.h"

namespace wptest {

using Buffer = std::vector<uint8_t>;

// Little-endian bytes of the database file (the track tests' builder, with
// floats and GUIDs, every step returning this builder).
struct FileBytes {
  tracktest::Bytes bytes;
  Buffer& b = bytes.b;

  FileBytes() = default;
  FileBytes(const FileBytes& other) : bytes(other.bytes) {}
  FileBytes& raw(const std::string& s) { return Do(bytes.raw(s)); }
  FileBytes& u8(uint8_t v) { return Do(bytes.u8(v)); }
  FileBytes& u16(uint16_t v) { return Do(bytes.u16(v)); }
  FileBytes& i32(int32_t v) { return Do(bytes.i32(v)); }
  FileBytes& u32(uint32_t v) { return Do(bytes.u32(v)); }
  FileBytes& f64(double v) { return Do(bytes.f64(v)); }
  FileBytes& str8(const std::string& s) { return Do(bytes.str8(s)); }
  FileBytes& str32(const std::string& s) { return Do(bytes.str32(s)); }
  FileBytes& pad(size_t n) { return Do(bytes.pad(n)); }
  FileBytes& f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
  }
  FileBytes& guid(const GUID& g) {
    const auto* p = reinterpret_cast<const uint8_t*>(&g);
    b.insert(b.end(), p, p + 16);
    return *this;
  }
  FileBytes& append(const FileBytes& other) {
    b.insert(b.end(), other.b.begin(), other.b.end());
    return *this;
  }
  // Magic, format version 2.0.0.0 and the 43-byte header with its name.
  FileBytes& header(const GUID& id, uint32_t version, uint32_t stamp, int32_t waypoints, uint16_t types,
                    uint16_t groups, uint16_t routes, uint8_t flags, const std::string& name) {
    raw("VelmoraWptDB").u32(0x02000000).pad(8).guid(id).u32(version).u32(stamp).i32(waypoints);
    return u16(types).u16(groups).u16(routes).u8(flags).str8(name);
  }
  // The 24 bytes every record starts with.
  FileBytes& common(const GUID& id, uint32_t created, uint32_t modified) {
    return guid(id).u32(created).u32(modified);
  }

private:
  FileBytes& Do(tracktest::Bytes&) { return *this; }
};

// A GUID whose bytes are all n.
inline GUID G(uint8_t n) {
  GUID g;
  std::memset(&g, n, sizeof g);
  return g;
}

inline bool SameGuid(const GUID* a, const GUID& b) { return std::memcmp(a, &b, sizeof b) == 0; }

class FileTest : public StoreTest {
protected:
  std::string P(const std::string& name) const { return dir.str() + "/" + name; }

  // The database saved to a file of its own, as bytes.
  Buffer Saved(CWaypointDatabase* database, const std::string& name = "saved.wdb") {
    int32_t status = -1;
    database->SaveAs(S(P(name)).get(), &status);
    EXPECT_EQ(status, 0);
    return tracktest::ReadFile(P(name));
  }

  // The bytes written as a file and opened by a new manager (its own loading
  // bracket); status receives the open's code.
  CWaypointDatabase* Open(const Buffer& bytes, int32_t* status, int64_t offset = 0,
                          const std::string& name = "open.wdb") {
    tracktest::WriteFile(P(name), bytes);
    other.reset(MakeManager());
    other->BeginLoading(1, nullptr);
    CWaypointDatabase* opened = other->OpenDatabase(S(P(name)).get(), offset, status);
    other->EndLoading();
    return opened;
  }

  static const vm::ObjectFields& F(const CWaypointObject* o) { return vm::FieldsOf(o); }
  static vm::DatabaseImpl* Db(CWaypointDatabase* d) { return static_cast<vm::DatabaseImpl*>(d); }

  vmtest::TempDir dir;
  Owned<CWaypointManager> other;
};

// A bitmap whose every pixel differs from its neighbours, for icons that must
// come back pixel for pixel; the caller owns it.
inline CBmp32* Pattern(int32_t width, int32_t height, uint32_t seed) {
  CBmp32* b = Bmp32Create(width, height, false);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      b->GetRow(y)[x] = seed * 2654435761u + static_cast<uint32_t>(y * 97 + x);
  return b;
}

}  // namespace wptest
