// Writes the seed corpora: small valid inputs of every version and kind,
// made by the system's own writers where it has one and by byte builders
// for the formats it only reads. Usage: fuzz_seed_generator <corpus folder>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/executable_images.h"
#include "fuzz_support.h"
#include "ico_decoder.h"
#include "jetwrite/jet_database.h"
#include "nav/track_fixtures.h"
#include "source_stream.h"
#include "versiongen/version_block.h"
#include "vmlib/backup.h"
#include "vmlib/bmp.h"
#include "vmlib/tracks.h"
#include "vmlib/waypoints.h"

namespace {
namespace fs = std::filesystem;
using tracktest::Bytes;
using Buffer = std::vector<uint8_t>;

// The corpus folder from the command line; Put writes every seed below it, one subfolder per fuzz
// target.
fs::path g_root;

// Creates the target's folder on demand, so no generator has to prepare it before writing a seed.
void Put(const std::string& target, const std::string& name, const Buffer& bytes) {
  const fs::path dir = g_root / target;
  fs::create_directories(dir);
  tracktest::WriteFile((dir / name).string(), bytes);
}

// Puts selector as the first byte, ahead of the file; for example selector 0x02 and a 10-byte file
// give 11 bytes.
Buffer Prefixed(uint8_t selector, const Buffer& file) {
  Buffer out{selector};
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

// The magic string that every hand-built track below starts with.
const std::string kTrackMagic = "AKRM4L_TrackFile";

// A track with times saved by the track writer (the current version).
Buffer SavedTrack(const fs::path& scratch, int points = 6) {
  CNavTrack* track = NavTrackCreate1(0);
  int32_t err = 0;
  // Each point moves 0.001 degree north and cycles through three eastings, with 10 seconds between
  // times that start at 45000. For example, point 4 lies at 50.004, 7.002 with time 45000 plus 40
  // seconds.
  for (int i = 0; i < points; ++i) {
    const double position[2] = {(50.0 + i * 0.001) * tracktest::kDegree,
                                (7.0 + (i % 3) * 0.002) * tracktest::kDegree};
    track->AddTrackPoint(45000.0 + i * 10 * tracktest::kSecond, position, &err);
  }
  const vmfuzz::OwnedStr name("Harbour");
  track->SetName(name.get());
  const vmfuzz::OwnedStr path((scratch / "saved.trk").string());
  track->SaveToFile(path.get(), &err);
  ObjectDelete(track);
  // err is printed only after the track is deleted, and the file is read back either way.
  if (err != 0) std::fprintf(stderr, "saving the track failed: %d\n", err);
  return tracktest::ReadFile((scratch / "saved.trk").string());
}

void Tracks(const fs::path& scratch) {
  // Besides the writer's own file, each track is built field by field with the builder's typed
  // calls, one call per field in file order.
  std::vector<std::pair<std::string, Buffer>> files = {
      {"v1.2-saved.trk", SavedTrack(scratch)},
      // 1.2 with an escaped time, position and distance in its records.
      {"v1.2-escapes.trk", Bytes()
                               .raw(kTrackMagic)
                               .u32(0x01020000)
                               .str8("Log")
                               .u8(1)
                               .f64(100)
                               .i32(5)
                               .i32(6)
                               .u16(10)
                               .i16(1)
                               .i16(1)
                               .u16(7)
                               .u16(0xFFFF)
                               .f64(100.5)
                               .i16(0x7FFF)
                               .i32(40000)
                               .i32(2000)
                               .u16(0xFFFF)
                               .i32(90000)
                               .f64(100.5)
                               .i32(90000)
                               .i32(3)
                               .b},
      {"v1.2-no-times.trk", Bytes()
                                .raw(kTrackMagic)
                                .u32(0x01020000)
                                .str8("Plain")
                                .u8(0)
                                .i32(5)
                                .i32(6)
                                .i16(1)
                                .i16(0)
                                .u16(2)
                                .f64(0)
                                .i32(2)
                                .i32(2)
                                .b},
      {"v1.1.trk", Bytes()
                       .raw(kTrackMagic)
                       .u32(0x01010000)
                       .str32("Old")
                       .f64(200)
                       .i32(5)
                       .i32(6)
                       .u16(10)
                       .i16(1)
                       .i16(1)
                       .u16(7)
                       .i32(456)
                       .f64(201)
                       .i32(2)
                       .b},
      {"v1.0.1.trk", Bytes()
                         .raw(kTrackMagic)
                         .u32(0x01000001)
                         .str32("Older")
                         .f64(300)
                         .i32(1000)
                         .i32(2000)
                         .pad(20)
                         .f64(301)
                         .i32(1010)
                         .i32(2010)
                         .pad(20)
                         .b},
      {"v1.0.trk", Bytes()
                       .raw(kTrackMagic)
                       .u32(0x01000000)
                       .f64(400)
                       .pad(28)
                       .f64(401)
                       .i32(5)
                       .i32(5)
                       .pad(20)
                       .f64(402)
                       .pad(28)
                       .b},
  };
  // The same files seed both the track_info and the track_load targets.
  for (const auto& [name, bytes] : files) {
    Put("track_info", name, bytes);
    Put("track_load", name, bytes);
  }
}

// A 5 x 3 picture with a gradient and some transparency, saved in the
// formats the BMP writer offers.
void Images(const fs::path& scratch) {
  CBmp32* bitmap = Bmp32Create(5, 3, false);
  // Each pixel packs four bytes from high to low. The top byte is 0x80 in column 0 and 0xFF
  // elsewhere, the next grows by 50 per column, the next by 90 per row, and the low byte
  // alternates 200 and 3. For example, x = 2, y = 1 gives 0xFF645A03.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x)
      bitmap->GetRow(y)[x] =
          (x == 0 ? 0x80u : 0xFFu) << 24 | (x * 50u) << 16 | (y * 90u) << 8 | ((x + y) % 2 ? 3u : 200u);
  const struct {
    const char* name;
    int32_t format;
    int32_t compression;
  } saves[] = {
      {"rgb555.bmp", kPixX1R5G5B5, 0}, {"rgb24.bmp", kPixB8G8R8, 0}, {"argb32.bmp", kPixA8R8G8B8, 0}};
  // A failed save skips that format and goes on with the next.
  for (const auto& s : saves) {
    const fs::path file = scratch / s.name;
    const vmfuzz::OwnedStr path(file.string());
    int32_t status = 0;
    bitmap->Save(path.get(), s.format, s.compression, &status);
    if (status != 0) {
      std::fprintf(stderr, "saving %s failed: %d\n", s.name, status);
      continue;
    }
    const Buffer bytes = tracktest::ReadFile(file.string());
    // The flag named alpha is true for the 32-bit and the 5-5-5 saves, which get selector 0x08;
    // the 24-bit save gets 0x00.
    const bool alpha = s.format == kPixA8R8G8B8 || s.format == kPixX1R5G5B5;
    Put("image", std::string("bmp-") + s.name, Prefixed(alpha ? 0x08 : 0x00, bytes));
    // The 24-bit file is also seeded a second time under selector 0x04.
    if (s.format == kPixB8G8R8) Put("image", std::string("bmp16-") + s.name, Prefixed(0x04, bytes));
    if (s.format == kPixB8G8R8) {
      // A copy with every byte XORed with 0xA5 goes in under selector 0x03; XOR with the same byte
      // gives back the original.
      Buffer scrambled = bytes;
      for (uint8_t& b : scrambled) b ^= 0xA5;
      Put("image", std::string("wa-") + s.name, Prefixed(0x03, scrambled));
    }
  }
  ObjectDelete(bitmap);

  // Palette BMPs (the writer only saves palette formats from palette pixels):
  // 40-byte info header, palette, pixels.
  auto bmp40 = [](int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t colours,
                  const std::string& px) {
    // Pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per palette
    // entry. For example, 8 colours give 14 + 40 + 32 = 86.
    const uint32_t offset = 14 + 40 + 4 * colours;
    Bytes b;
    // After the BM signature come the file size, a reserved zero word and the pixel offset.
    b.raw("BM").u32(offset + static_cast<uint32_t>(px.size())).u32(0).u32(offset);
    // The info header holds its own size, the width, the height (negative for top-down rows), one
    // plane, the bit depth, the compression and the size of the pixel data.
    b.u32(40).i32(w).i32(h).u16(1).u16(bits).u32(compression).u32(static_cast<uint32_t>(px.size()));
    b.u32(2835).u32(2835).u32(colours).u32(0);
    // Palette entry i is i times 0x00050A0F, so each byte stays below 256 for up to 16 entries;
    // entry 2, for example, is 0x000A141E.
    for (uint32_t i = 0; i < colours; ++i) b.u32(0x00050A0Fu * i);
    return b.raw(px).b;
  };
  // The pixel strings contain zero bytes, so their lengths are passed explicitly; a plain C string
  // would stop at the first zero.
  Put("image", "bmp-pal8-rle.bmp",
      Prefixed(0x00,
               bmp40(5, 3, 8, 1, 8, std::string("\3\1\0\2\7\0\0\0\5\2\0\2\1\1\0\0\0\3\1\2\3\0\0\1", 24))));
  Put("image", "bmp-pal4-rle.bmp",
      Prefixed(0x00, bmp40(4, 2, 4, 2, 16, std::string("\4\x12\0\0\0\4\x34\x56\0\1", 10))));
  Put("image", "bmp-pal4.bmp",
      Prefixed(0x00, bmp40(3, 2, 4, 0, 16, std::string("\x12\x30\0\0\x45\x60\0\0", 8))));
  // A height of -2 stores the two rows top-down.
  Put("image", "bmp-pal1-topdown.bmp",
      Prefixed(0x00, bmp40(9, -2, 1, 0, 2, std::string("\xA5\x80\0\0\x5A\0\0\0", 8))));

  // TGA: uncompressed true colour, run-length 32-bit top-down, colour-mapped.
  auto tga = [](uint8_t mapType, uint8_t type, uint16_t mapLength, uint8_t entryBits, uint16_t w, uint16_t h,
                uint8_t depth, uint8_t descriptor) {
    // This is the 18-byte TGA header. It holds ID length 0, the map type, the image type, the map
    // start, the map length and the entry size, then the x and y origins as one zero u32, and
    // finally the width, height, depth and descriptor.
    return Bytes()
        .u8(0)
        .u8(mapType)
        .u8(type)
        .u16(0)
        .u16(mapLength)
        .u8(entryBits)
        .u32(0)
        .u16(w)
        .u16(h)
        .u8(depth)
        .u8(descriptor);
  };
  Put("image", "tga-rgb24.tga",
      Prefixed(0x02, tga(0, 2, 0, 0, 2, 2, 24, 0).raw("\1\2\3\4\5\6\7\10\11\12\13\14").b));
  // After the pixel data, eight zero bytes, the signature string and a terminating zero form the
  // TGA 2.0 footer.
  Put("image", "tga-rle32.tga",
      Prefixed(0x02, tga(0, 10, 0, 0, 2, 2, 32, 0x28)
                         .raw(std::string("\x81\1\2\3\4\x01\5\6\7\x80\x01\1\2\3\4\x81\11\12\13\14", 20))
                         .raw(std::string(8, '\0'))
                         .raw("TRUEVISION-XFILE.")
                         .u8(0)
                         .b));
  // Colour-mapped image: two 16-bit map entries follow the header, then one index byte per pixel.
  Put("image", "tga-mapped.tga",
      Prefixed(0x02, tga(1, 1, 2, 16, 2, 1, 8, 0).u16(0x001F).u16(0x7C00).u8(1).u8(0).b));
  Put("image", "tga-rgb16.tga", Prefixed(0x0A, tga(0, 2, 0, 0, 2, 1, 16, 0x21).u16(0xFC00).u16(0x03E0).b));

  // PCX: 8-bit run-length with its 256-colour palette, 4 planes of 1 bit, 24-bit in 3 planes.
  auto pcx = [](uint8_t bits, uint16_t xmax, uint16_t ymax, uint8_t planes, uint16_t bytesPerLine) {
    // The PCX header holds the manufacturer, version and encoding, the bits per pixel, the window,
    // the resolution, a 16-entry palette of three bytes each, a reserved byte, the plane count and
    // the bytes per line.
    Bytes b;
    b.u8(10).u8(5).u8(1).u8(bits).u16(0).u16(0).u16(xmax).u16(ymax).u16(72).u16(72);
    for (int i = 0; i < 16; ++i)
      b.u8(static_cast<uint8_t>(i * 16)).u8(static_cast<uint8_t>(255 - i * 16)).u8(0x40);
    b.u8(0).u8(planes).u16(bytesPerLine);
    // resize pads the rest of the header with zeros up to its fixed 128 bytes.
    b.b.resize(128, 0);
    return b;
  };
  {
    Bytes p = pcx(8, 3, 1, 1, 4);
    p.u8(0xC2).u8(5).u8(7).u8(0xC1).u8(0xC8).u8(1).u8(2).u8(3).u8(4).u8(12);
    // The 256-entry palette follows the pixel data, three bytes per entry.
    for (int i = 0; i < 256; ++i) p.u8(static_cast<uint8_t>(i)).u8(static_cast<uint8_t>(i ^ 0x55)).u8(0x80);
    Put("image", "pcx-pal8.pcx", Prefixed(0x01, p.b));
  }
  Put("image", "pcx-planar4.pcx",
      Prefixed(0x01, pcx(1, 7, 1, 4, 2).raw(std::string("\x80\0\x40\0\x60\0\x70\0\1\0\2\0\4\0\10\0", 16)).b));
  Put("image", "pcx-rgb24.pcx",
      Prefixed(0x05, pcx(8, 1, 0, 3, 2).raw(std::string("\x10\x20\xC2\x30\x40\x50", 6)).b));
}

// Icons: a 4-bit and a 32-bit DIB entry with their masks.
void Icons() {
  auto dib = [](uint32_t side, uint16_t bits) {
    // Icon image data: a 40-byte info header whose height is twice the side, covering the colour
    // image and the mask below it, then the palette, the colour rows and the mask rows.
    Bytes b;
    b.u32(40)
        .i32(static_cast<int32_t>(side))
        .i32(static_cast<int32_t>(side * 2))
        .u16(1)
        .u16(bits)
        .u32(0)
        .u32(0);
    b.u32(0).u32(0).u32(0).u32(0);
    // Depths up to 8 carry 2 to the power of bits palette entries, for example 16 at 4 bits; 24
    // and 32 bits carry none.
    const uint32_t colours = bits <= 8 ? 1u << bits : 0;
    for (uint32_t i = 0; i < colours; ++i) b.u32(0x00102030u * i);
    // Rows are padded to whole 32-bit words. A side of 3 at 8 bits is 24 bits, so (24 + 31) / 32 *
    // 4 = 4 bytes; the 1-bit mask of any side up to 32 also takes 4 bytes.
    const uint32_t xorPitch = (side * bits + 31) / 32 * 4, andPitch = (side + 31) / 32 * 4;
    for (uint32_t y = 0; y < side; ++y)
      for (uint32_t x = 0; x < xorPitch; ++x) b.u8(static_cast<uint8_t>(x * 37 + y * 11));
    for (uint32_t y = 0; y < side; ++y)
      for (uint32_t x = 0; x < andPitch; ++x) b.u8(y % 2 ? 0x0F : 0x00);
    return b.b;
  };
  auto ico = [](const std::vector<std::pair<uint32_t, Buffer>>& entries, uint16_t bits) {
    Bytes b;
    // Icon directory: reserved 0, type 1 and the entry count.
    b.u16(0).u16(1).u16(static_cast<uint16_t>(entries.size()));
    // Image data starts after the 6-byte header and one 16-byte entry per image; with two entries,
    // for example, the first image sits at offset 38.
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(entries.size());
    for (const auto& [side, image] : entries) {
      b.u8(static_cast<uint8_t>(side)).u8(static_cast<uint8_t>(side)).u8(0).u8(0).u16(1).u16(bits);
      b.u32(static_cast<uint32_t>(image.size())).u32(offset);
      // Each image's offset is the running sum of the sizes before it, matching the order in which
      // the images are appended below.
      offset += static_cast<uint32_t>(image.size());
    }
    for (const auto& entry : entries) b.b.insert(b.b.end(), entry.second.begin(), entry.second.end());
    return b.b;
  };
  Put("ico", "dib4.ico", ico({{4, dib(4, 4)}}, 4));
  Put("ico", "dib32.ico", ico({{2, dib(2, 32)}}, 32));
  Put("ico", "two-entries.ico", ico({{3, dib(3, 8)}, {2, dib(2, 24)}}, 8));
  Put("ico", "dib1.ico", ico({{8, dib(8, 1)}}, 1));
}

// Table streams as the reading process writes them.
void Streams() {
  auto finish = [](conv::SourceStreamWriter& w, uint8_t codeSelector) {
    // Takes the written stream and puts the code selector byte in front of it.
    const std::string s = w.Take();
    Buffer out{codeSelector};
    out.insert(out.end(), s.begin(), s.end());
    return out;
  };
  {
    conv::SourceStreamWriter w(1);
    w.BeginTable("Waypoints", {{"ID", conv::SourceKind::Integer},
                               {"Name", conv::SourceKind::Text},
                               {"Lat", conv::SourceKind::Float},
                               {"Created", conv::SourceKind::DateTime},
                               {"Hidden", conv::SourceKind::Boolean},
                               {"Blob", conv::SourceKind::Other}});
    // The comma operators run the calls in order, one value for each of the six columns; the
    // DateTime column is given a Float here.
    w.BeginRow(), w.Integer(1), w.Text("Harbour"), w.Float(0.5), w.Float(45000.25), w.Boolean(true), w.Null();
    // Nulls in four columns and a UTF-8 text outside ASCII.
    w.BeginRow(), w.Null(), w.Text("K\xC3\xB6ln"), w.Null(), w.Null(), w.Boolean(false), w.Null();
    w.EndTable();
    // A table with a column but no rows.
    w.BeginTable("Empty", {{"X", conv::SourceKind::Text}});
    w.EndTable();
    w.Finish();
    Put("source_stream", "two-tables.bin", finish(w, 0));
  }
  {
    conv::SourceStreamWriter w(0);
    w.Finish();
    // A stream with no tables at all.
    Put("source_stream", "no-tables.bin", finish(w, 1));
  }
  {
    conv::SourceStreamWriter w(0);
    w.BeginTable("T", {{"A", conv::SourceKind::Integer}, {"B", conv::SourceKind::Text}});
    // Rows 0, 1 and 2 hold 0, -1 and -2 and texts of 0, 1 and 2 'x' characters, so the first text
    // is empty.
    for (int i = 0; i < 3; ++i) w.BeginRow(), w.Integer(-i), w.Text(std::string(static_cast<size_t>(i), 'x'));
    w.EndTable();
    w.Finish();
    Put("source_stream", "rows.bin", finish(w, 2));
  }
}

struct Deleter {
  // Lets unique_ptr free library objects through ObjectDelete.
  void operator()(CObject* o) const { ObjectDelete(o); }
};
template <class T>
using Owned = std::unique_ptr<T, Deleter>;

Owned<StrList> Paths(const std::vector<std::string>& paths) {
  Owned<StrList> list(StrListCreate());
  // Each temporary OwnedStr is deleted at the end of its Add statement.
  for (const std::string& p : paths) list->Add(vmfuzz::OwnedStr(p).get(), nullptr);
  return list;
}

// Archives made by the archive writer: every section (kind 0, embedded
// database), a database file with tracks (kind 1), and an empty one.
void Backups(const fs::path& scratch) {
  const fs::path files = scratch / "backup";
  fs::create_directories(files);
  // Two saved tracks, a three-byte photo that the logbook entry attaches, and a logbook all go
  // into one scratch folder, and the archives draw on them.
  const std::string track1 = (files / "Harbour.trk").string(),
                    track2 = (files / "2024-05-01 10.00.00.trk").string();
  tracktest::WriteFile(track1, SavedTrack(scratch, 2));
  tracktest::WriteFile(track2, SavedTrack(scratch, 3));
  tracktest::WriteFile((files / "photo.jpg").string(), {'j', 'p', 'g'});
  const std::string logbook = (files / "Logbook.a4lb").string();
  {
    // The logbook lives in its own scope, so its unique_ptr deletes it as soon as it is saved and
    // before the archives are written.
    Owned<CNavLogbook> book(NavLogbookCreate(vmfuzz::OwnedStr("Summer").get()));
    CNavLogbookEntry* entry = book->AddEntry(vmfuzz::OwnedStr("at anchor").get());
    entry->AddAttachment(kLogbookAttachmentFile, vmfuzz::OwnedStr("photo.jpg").get());
    entry->AddAttachment(kLogbookAttachmentLink, vmfuzz::OwnedStr("http://example.org/x").get());
    int32_t err = 0;
    book->SaveToFile(vmfuzz::OwnedStr(logbook).get(), &err);
  }
  const std::string database = (files / "gps.adb").string();
  // A two-byte file gives the kind-1 archive a database path that exists.
  tracktest::WriteFile(database, {'d', 'b'});

  Owned<CChartCollectionList> charts(ChartCollectionListCreate());
  CChartCollection* coast = charts->Create(vmfuzz::OwnedStr("Coast").get());
  uint8_t id[16];
  // The chart ID bytes are the multiples of 7 from 0 to 105.
  for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(i * 7);
  coast->AddChartId(id);
  Owned<CTextProfileList> profilesA(TextProfileListCreate()), profilesB(TextProfileListCreate());
  CTextProfile* profile = profilesA->Create();
  profile->SetName(vmfuzz::OwnedStr("CSV").get());
  profile->AddColumn(vmfuzz::OwnedStr("Name").get(), 1);
  profile->AddColumn(vmfuzz::OwnedStr("Lat").get(), 2);
  profile->SetFieldCount(2);
  int32_t err = 0;
  profile->BindField(0, 1, &err);
  profile->SelectFieldFormat(0, vmfuzz::OwnedStr("dd.ddddd").get());
  profile->SetSeparators(',', ';');
  profilesB->Create()->SetName(vmfuzz::OwnedStr("Plain").get());
  Owned<CWaypointGroupList> groups(WaypointGroupListCreate());
  Owned<CWaypointRouteList> routes(WaypointRouteListCreate());
  Owned<CWaypointTypeList> types(WaypointTypeListCreate());
  Owned<CWaypointList> waypoints(WaypointListCreate());

  const struct {
    const char* name;
    int32_t contents;
    uint8_t kind;
    const std::string* databasePath;
  } archives[] = {
      {"every-section.a4db", 0x3F, 0, nullptr},
      {"database-file.a4db", kBackupDatabase | kBackupTracks | kBackupLogbooks, 1, &database},
      {"empty.a4db", 0, 0, nullptr},
  };
  // Only the name, contents, kind and database path differ between the three archives; every one
  // gets the same groups, tracks, logbook, charts and profiles.
  for (const auto& a : archives) {
    const std::string path = (scratch / a.name).string();
    // Paths builds fresh lists for each call, and they are freed when the statement ends.
    NavBackupWrite(vmfuzz::OwnedStr(path).get(), a.contents, a.kind,
                   vmfuzz::OwnedStr(a.databasePath != nullptr ? *a.databasePath : "").get(), groups.get(),
                   routes.get(), types.get(), waypoints.get(), Paths({track1, track2}).get(),
                   Paths({logbook}).get(), charts.get(), profilesA.get(), profilesB.get(), &err);
    if (err != 0) std::fprintf(stderr, "writing %s failed: 0x%X\n", a.name, err);
    // The archive is read back even when writing it reported an error.
    Put("backup", a.name, tracktest::ReadFile(path));
  }
}

// Version blocks by the build's own generator, bare and in ELF files of both
// classes and byte orders and PE images of both widths.
void Versions() {
  vmversion::VersionBlockFields fields;
  fields.productName = "Ankrum Pro 3 Database Converter";
  fields.versionText = "1.0.1.0";
  // The parsed result is dereferenced unchecked, so versionText must parse.
  fields.version = *vmversion::ParseVersion(fields.versionText);
  fields.internalName = fields.originalFilename = "ankrum3-convert";
  const Buffer program = vmversion::BuildVersionBlock(fields);
  // The second block reuses fields and changes only the kind, product and names, so the version
  // and version text are the same in both blocks.
  fields.kind = vmversion::FileKind::kLibrary;
  fields.productName = "K\xC3\xA4rtchen";
  fields.internalName = fields.originalFilename = "libvmlib.so";
  const Buffer library = vmversion::BuildVersionBlock(fields);
  Put("version_info", "block.bin", program);
  // The program block goes into two ELF images and one PE image, and the library block into the
  // other ELF and PE image.
  Put("version_info", "elf32-le", exetest::ElfImage(false, false, 1, program));
  Put("version_info", "elf64-be", exetest::ElfImage(true, true, 1, library));
  Put("version_info", "elf64-le", exetest::ElfImage(true, false, 1, program));
  Put("version_info", "pe32.exe", exetest::PeImage(library, false));
  Put("version_info", "pe32plus.exe", exetest::PeImage(program, true));
}

// Registry files of a prefix: the first line is the question (key, tab,
// value name), the rest the file.
void Registries() {
  // The header text that every registry file carries after its question line.
  const std::string header =
      "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";
  // The files mix plain, escaped and hex values, a default value, a hex value continued on the
  // next line, and a key with no values; user.reg uses CRLF line ends.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"system.reg", "Software\\Microsoft\\Windows\\CurrentVersion\tProgramFilesDir\n" + header +
                         "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1700000000\n"
                         "#time=1da0c7f3a0b1c2d\n"
                         "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n"
                         "\"Quote\"=\"say \\\"hi\\\"\\tend \\x00e9\\xd83d\\xde00\"\n"
                         "@=\"the default\"\n"
                         "\"Count\"=dword:0000002a\n"
                         "\"Big\"=hex(b):01,00,00,00,02,00,00,00\n"
                         "\"Blob\"=hex:de,ad,\\\n  be,ef\n"
                         "\"Expand\"=str(2):\"%ProgramFiles%\\\\GPS\"\n"
                         "\"Multi\"=str(7):\"one\\0two\\0\"\n"
                         "\"Wide\"=hex(2):43,00,3a,00,5c,00,00,00\n"
                         "\"MultiHex\"=hex(7):41,00,00,00,42,00,00,00,00,00\n\n"
                         "[System\\\\CurrentControlSet\\\\Control\\\\ProductOptions] 1700000000\n"
                         "\"ProductType\"=\"WinNT\"\n"},
      {"user.reg", "Software\\Wine\\Drives\tc:\n" + header +
                       "[Software\\\\Wine\\\\Drives] 1700000000\r\n"
                       "\"c:\"=\"hd\"\r\n\r\n"
                       "[Software\\\\Ankrum\\\\Ankrum Pro 3\\\\Paths\\x00e9] 1700000000\r\n"
                       "\"Database\"=\"C:\\\\Ankrum\\\\gps.mdb\"\r\n"},
      {"key-only.reg", "Software\\Only\t\n" + header + "[Software\\\\Only\\\\Below] 1\n"},
  };
  for (const auto& [name, text] : files) Put("registry", name, Buffer(text.begin(), text.end()));
}

// Small Access files by the Jet writer: two of the old program's tables with
// every column type, Nulls and a memo, and a file of one empty table.
void Databases(const fs::path& scratch) {
  using jetwrite::ColumnType;
  using I = int64_t;
  jetwrite::Database db;
  // The first table's columns cover long, integer, text, memo, double, boolean and date-time
  // values.
  auto& waypoints = db.AddTable("Waypoints", {{"Waypoint", ColumnType::Long},
                                              {"Type", ColumnType::Integer},
                                              {"Name", ColumnType::Text, 50},
                                              {"Description", ColumnType::Memo},
                                              {"Latitude", ColumnType::Double},
                                              {"Longitude", ColumnType::Double},
                                              {"Hidden", ColumnType::Boolean},
                                              {"Made", ColumnType::DateTime}});
  // The first row fills every column, with a 300-character memo; the second leaves four columns
  // Null.
  waypoints.AddRow(
      {I{1}, I{1}, std::string("Harbour \xC3\xA9"), std::string(300, 'm'), 52.5, 5.25, false, 45000.5});
  waypoints.AddRow(
      {I{2}, jetwrite::kNull, jetwrite::kNull, jetwrite::kNull, -33.9, 151.2, true, jetwrite::kNull});
  auto& points = db.AddTable("Track data", {{"Track", ColumnType::Long},
                                            {"Date", ColumnType::DateTime},
                                            {"Latitude", ColumnType::Double},
                                            {"Longitude", ColumnType::Double}});
  // Each row's date steps by 1/1440 and its latitude by 0.0001.
  for (int i = 0; i < 4; ++i) points.AddRow({I{1}, 45000.0 + i / 1440.0, 52.0 + i * 1e-4, 5.0});
  jetwrite::Database empty;
  empty.AddTable("System", {{"GPS datum", ColumnType::Long}});
  // Both databases are written to scratch and read back into the corpus under the same name.
  for (const auto& [name, database] :
       {std::pair{"tables.mdb", &db}, std::pair{"one-empty-table.mdb", &empty}}) {
    const fs::path path = scratch / name;
    database->Write(path);
    Put("source_database", name, tracktest::ReadFile(path.string()));
  }
}

void Texts() {
  // The texts have CRLF ends, mixed lone CR and LF, no characters at all, nothing but line ends,
  // and UTF-8 outside ASCII.
  const std::vector<std::string> texts = {
      "one\r\ntwo\r\nthree", "cr\rlone\nlf\r\n", "", "\r\n\r\n\r", "K\xC3\xB6ln\r\nM\xC3\xBCnchen\r\n",
  };
  // The seeds are named text0 to text4 by their position in the list.
  for (size_t i = 0; i < texts.size(); ++i)
    Put("strlist_text", "text" + std::to_string(i), Buffer(texts[i].begin(), texts[i].end()));
}
// Waypoint databases: the store's own writer for the current format (a
// database saved by itself and an export), bytes for the old one.
void WaypointDatabases(const fs::path& scratch) {
  CBmp32* icon = Bmp32Create(2, 2, false);
  CBmp32* overlay = Bmp32Create(1, 1, false);
  for (int32_t y = 0; y < 2; ++y) icon->GetRow(y)[0] = 0xFF102030u, icon->GetRow(y)[1] = 0x80405060u;
  overlay->GetRow(0)[0] = 0xFFFFFFFFu;
  const vmfuzz::OwnedStr face("Tahoma");
  CWaypointManager* manager = WaypointManagerCreate(icon, overlay, 0, 1.0f, 1.0f, face.get(), 10, 0,
                                                    0xFF000000u, 8, 0, 0xFF000000u, 5);
  int32_t err = 0;
  const auto text = [](const std::string& t) { return vmfuzz::OwnedStr(t); };
  // save writes db to scratch, prints any nonzero err, and copies the file into the
  // waypoint_database corpus.
  const auto save = [&](CWaypointDatabase* db, const std::string& name) {
    const vmfuzz::OwnedStr path((scratch / name).string());
    db->SaveAs(path.get(), &err);
    if (err != 0) std::fprintf(stderr, "saving %s failed: %d\n", name.c_str(), err);
    Put("waypoint_database", name, tracktest::ReadFile((scratch / name).string()));
  };
  save(manager->CreateDatabase(text("").get(), 0x01000000, false), "empty.wpt");

  CWaypointDatabase* db = manager->CreateDatabase(text("Charts").get(), 0x01020304, true);
  CWaypointType* type = db->CreateType(icon, overlay, 1, 0.5f, 1.0f, 9, 5, 0xFF00FF00u, 7, 2, 0x00000001u);
  // Three positions; the third enters the route as a free point rather than a waypoint.
  const WptPos3 a{0.9, 0.1, 12.5}, b{0.91, 0.11, 0.0}, c{0.92, 0.12, -3.0};
  CWaypoint* full = db->CreateWaypoint(&a, type);
  full->SetSubname(text("sub").get(), &err);
  full->SetComment(text("comment").get(), &err);
  full->SetLabelPosition(2, &err);
  full->SetValue1(1.5f, &err);
  full->SetValue2(0.0f, &err);
  full->SetProximityDistance(100.0f, &err);
  full->SetValue3(-4, &err);
  // Two links, one with an address and one with an empty one, set as link A and link B of the same
  // waypoint.
  full->SetLinkA(full->AddLink(text("http://a").get(), text("A").get(), &err), &err);
  full->SetLinkB(full->AddLink(text("").get(), text("B").get(), &err), &err);
  // A waypoint with a null type and none of the extra fields.
  CWaypoint* plain = db->CreateWaypoint(&b, nullptr);
  CWaypointGroup* group = db->CreateGroup();
  group->AddWaypoint(full, &err);
  group->AddWaypoint(plain, &err);
  CWaypointRoute* route = db->CreateRoute();
  // The route's order is full, the free point c, then plain.
  route->AppendWaypoint(full, 50.0f, &err);
  route->AppendPoint(&c, 25.0f, &err);
  route->AppendWaypoint(plain, 10.0f, &err);
  save(db, "full.wpt");

  // An export of part of it: the group and route lose what is not listed.
  CWaypointTypeList* types = WaypointTypeListCreate();
  CWaypointList* waypoints = WaypointListCreate();
  CWaypointGroupList* groups = WaypointGroupListCreate();
  CWaypointRouteList* routes = WaypointRouteListCreate();
  types->Add(type);
  // Only full is listed, so plain is not among the exported waypoints.
  waypoints->Add(full);
  groups->Add(group);
  routes->Add(route);
  const vmfuzz::OwnedStr exportPath((scratch / "export.wpt").string());
  manager->ExportDatabase(exportPath.get(), types, waypoints, groups, routes, &err);
  // err is not printed for the export; the file is read back whatever happened.
  Put("waypoint_database", "export.wpt", tracktest::ReadFile((scratch / "export.wpt").string()));
  for (CObject* o : std::initializer_list<CObject*>{types, waypoints, groups, routes, manager, icon, overlay})
    ObjectDelete(o);

  // Version 1.0.0.0: a deleted record that a route point still refers to.
  Bytes old;
  // With no writer for this version, the bytes are built field by field, so changing one field
  // shifts every later offset.
  old.raw("VelmoraWptDB").u32(0x01000000);
  old.i32(1).u8(0xAA).i32(0).i32(4).raw("type").u8(0).i32(0).f64(0).i32(1).i32(1).u32(0xFF00FF00u);
  old.i32(3);
  old.u8(0xAA).i32(0).i32(0).f64(0.9).f64(0.1).i32(2).raw("wA").u8(0).i32(0).f64(40000.5).i32(-1);
  old.u8(0xAA).i32(0).i32(1).f64(0.8).f64(0.2).i32(2).raw("wB").u8(0).i32(1).f64(40000.5).i32(0);
  old.u8(0xAA).i32(1).i32(2).f64(0.7).f64(0.3).i32(2).raw("wC").u8(0).i32(0).f64(40001).i32(3);
  old.i32(0).i32(1).raw("x").i32(0).i32(0).i32(7).raw("comment").i32(1).i32(1).raw("l").i32(1).raw("t");
  old.i32(1).u8(0xAA).i32(0).i32(1).raw("g").u8(0).i32(0).f64(0).i32(2).i32(0).i32(2);
  old.i32(1).u8(0xAA).i32(0).i32(4).raw("Tour").u8(0).i32(0).f64(40002).i32(3);
  old.i32(0).f64(10.0).i32(2).raw("p1");
  old.i32(1).f64(20.0).i32(2).raw("p2");
  old.i32(-1).f64(0.6).f64(0.4).f64(30.0).i32(2).raw("p3");
  Put("waypoint_database", "old.wpt", old.b);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  // Set before any generator runs, since Put builds every seed path from it.
  g_root = argv[1];
  // The library must be up before SavedTrack, Images and the other writers call into it.
  vmfuzz::EnsureLibrary();
  // A scratch folder for this process holds the files the writers save and the generators read
  // back; it is removed at the end, while the corpus folder stays.
  const fs::path scratch = fs::temp_directory_path() / ("vmfuzz-seeds-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  Tracks(scratch);
  Images(scratch);
  Icons();
  Streams();
  Texts();
  WaypointDatabases(scratch);
  Backups(scratch);
  Versions();
  Registries();
  Databases(scratch);
  fs::remove_all(scratch);
  return 0;
}
