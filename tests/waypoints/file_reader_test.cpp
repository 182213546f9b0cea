// The readers' checks: every damaged count, length, marker, index and value
// is refused with its code, a GUID twice in one file is a data fault, and a
// failed open leaves nothing behind.
#include <functional>

#include "file_fixture.h"
#include "platform/guid.h"
#include "vmlib/streams.h"
#include "waypoints/file_reader.h"

namespace wptest {
namespace {

using Readers = FileTest;

// A version 2.0.0.0 file with one waypoint record whose flags and optional
// fields are given.
Buffer OneWaypoint(uint8_t flagsA, uint8_t flagsB, const std::function<void(FileBytes&)>& fields,
                   int32_t count = 1) {
  FileBytes f;
  // Waypoint GUID G(2) at 0.5, 0.5, then the two flag bytes that decide which fields the reader
  // expects.
  f.header(G(1), 1, 0, count, 0, 0, 0, 0, "").common(G(2), 0, 0).f64(0.5).f64(0.5).u8(flagsA).u8(flagsB);
  f.str8("w");
  // The fields are appended after the name as given, whether or not they match the flags.
  fields(f);
  return f.b;
}

Buffer OneGroup(int32_t members, size_t guids) {
  FileBytes f;
  // The member count is written as given and followed by guids copies of G(0x10), so the count and
  // the listed GUIDs can disagree.
  f.header(G(1), 1, 0, 0, 0, 1, 0, 0, "").common(G(2), 0, 0).i32(members).str8("g");
  for (size_t i = 0; i < guids; ++i) f.guid(G(0x10));
  return f.b;
}

// A version 1.0.0.0 file: empty tables around the given waypoint and route sections.
Buffer Old(const std::function<void(FileBytes&)>& waypoints, const std::function<void(FileBytes&)>& routes) {
  FileBytes f;
  f.raw("VelmoraWptDB").u32(0x01000000).i32(0);
  waypoints(f);
  // A group count of 0 between the waypoint and route sections.
  f.i32(0);
  routes(f);
  return f.b;
}

void OldWaypoint(FileBytes& f, int32_t recordVersion = 0, uint8_t marker = 0xAA) {
  // Record version 0 carries no extras; marker and record version are parameters so a wrong one
  // can be tried.
  f.u8(marker).i32(recordVersion).i32(0).f64(0.1).f64(0.2).str32("w").u8(0).i32(0).f64(40000).i32(0);
}

TEST_F(Readers, DamagedFilesAreRefusedWithTheirCode) {
  const auto none = [](FileBytes&) {};
  // A waypoint count of 1 and one valid old record.
  const auto oneOld = [](FileBytes& f) { OldWaypoint(f.i32(1)); };
  const auto noRoutes = [](FileBytes& f) { f.i32(0); };
  // A route section of one route whose one point refers to index; index 0 is the record written by
  // oneOld.
  const auto routeTo = [](int32_t index) {
    return [index](FileBytes& f) {
      f.i32(1).u8(0xAA).i32(0).str32("r").u8(0).i32(0).f64(0).i32(1).i32(index).f64(1).str32("p");
    };
  };
  // Value2 -1 is refused though its setter takes it: the writer leaves -1 out, so no saved file
  // stores it; a waypoint count of 0x1000000 is refused where the writer accepts 0xFFFFFF; label
  // position 8 passes and 9 fails.
  const struct {
    const char* what;
    Buffer bytes;
    int32_t code;
  } cases[] = {
      {"a valid record", OneWaypoint(0, 0, none), 0},
      {"waypoint count -1", OneWaypoint(0, 0, none, -1), 0x1001F},
      {"waypoint count 0x1000000", OneWaypoint(0, 0, none, 0x1000000), 0x1001F},
      {"more waypoints than bytes", OneWaypoint(0, 0, none, 1000), 0x1001F},
      {"label position 9", OneWaypoint(0, 0x02, [](FileBytes& f) { f.u8(9); }), 0x1001F},
      {"label position 8", OneWaypoint(0, 0x02, [](FileBytes& f) { f.u8(8); }), 0},
      {"Value1 below 0", OneWaypoint(0x04, 0, [](FileBytes& f) { f.f32(-0.5f); }), 0x1001F},
      {"Value2 below 0", OneWaypoint(0, 0x04, [](FileBytes& f) { f.f32(-1.0f); }), 0x1001F},
      {"proximity below 0", OneWaypoint(0x08, 0, [](FileBytes& f) { f.f32(-2.0f); }), 0x1001F},
      {"LinkA beyond the links",
       OneWaypoint(0xC0, 0, [](FileBytes& f) { f.u8(1).str32("").str32("").u8(1); }), 0x1001F},
      {"LinkB without links", OneWaypoint(0, 0x01, [](FileBytes& f) { f.u8(0); }), 0x1001F},
      {"LinkA index 255", OneWaypoint(0xC0, 0, [](FileBytes& f) { f.u8(1).str32("").str32("").u8(255); }),
       0x1001F},
      {"a comment longer than the file", OneWaypoint(0x10, 0, [](FileBytes& f) { f.i32(1000).raw("abc"); }),
       0x1001F},
      {"a negative comment length", OneWaypoint(0x10, 0, [](FileBytes& f) { f.i32(-1); }), 0x1001F},
      {"cut in the middle", OneWaypoint(0x01, 0, [](FileBytes& f) { f.u32(0); }), 0x10009},
      {"member count -1", OneGroup(-1, 0), 0x1001F},
      {"members beyond the file", OneGroup(2, 1), 0x1001F},
      {"a member listed twice", OneGroup(2, 2), 0},
      {"old: a valid file", Old(oneOld, noRoutes), 0},
      {"old: a record without its marker",
       Old([](FileBytes& f) { OldWaypoint(f.i32(1), 0, 0xAB); }, noRoutes), 0x1001F},
      {"old: record version 2", Old([](FileBytes& f) { OldWaypoint(f.i32(1), 2); }, noRoutes), 0x1001F},
      {"old: waypoint count -1", Old([](FileBytes& f) { f.i32(-1); }, noRoutes), 0x1001F},
      {"old: 256 links",
       Old(
           [](FileBytes& f) {
             OldWaypoint(f.i32(1), 1);
             // Record version 1 adds the extras; a link count of 256 is one more than the 255 the
             // writer stores.
             f.i32(0).str32("").i32(0).i32(0).str32("").i32(256);
           },
           noRoutes),
       0x1001F},
      {"old: a point at the last record", Old(oneOld, routeTo(0)), 0},
      {"old: a point beyond the records", Old(oneOld, routeTo(1)), 0x1001F},
      {"old: a point index below -1", Old(oneOld, routeTo(-2)), 0x1001F},
      {"old: a type of negative width",
       FileBytes()
           .raw("VelmoraWptDB")
           .u32(0x01000000)
           .i32(1)
           .u8(0xAA)
           .i32(0)
           .str32("")
           .u8(0)
           .i32(0)
           .f64(0)
           .i32(-1)
           .i32(1)
           .b,
       0x1001F},
  };
  for (const auto& c : cases) {
    int32_t status = -1;
    CWaypointDatabase* opened = Open(c.bytes, &status);
    EXPECT_EQ(status, c.code) << c.what;
    // An accepted file needs only its status; the rest checks that a refused one leaves no trace
    // in the manager.
    if (c.code == 0) continue;
    EXPECT_EQ(opened, nullptr) << c.what;
    EXPECT_EQ(other->GetDatabaseCount(), 0) << c.what;
    EXPECT_EQ(other->GetWaypointCount(), 0) << c.what;
    // A fresh manager's only group is its ungrouped one, so no group from the file survives.
    EXPECT_EQ(other->GetGroupCount(), 1) << c.what << ": the ungrouped group only";
    // References waiting to be resolved are dropped too, so none points into the discarded
    // records.
    EXPECT_TRUE(static_cast<vm::ManagerImpl*>(other.get())->pendingReferences.empty()) << c.what;
  }
}

TEST_F(Readers, AMemberListedTwiceIsOneMembership) {
  FileBytes f;
  // The waypoint record carries G(0x10), the GUID the group lists twice.
  f.header(G(1), 1, 0, 1, 0, 1, 0, 0, "").common(G(0x10), 0, 0).f64(0).f64(0).u8(0).u8(0).str8("w");
  f.common(G(2), 0, 0).i32(2).str8("g").guid(G(0x10)).guid(G(0x10));
  int32_t status = -1;
  CWaypointDatabase* opened = Open(f.b, &status);
  ASSERT_EQ(status, 0);
  // Both listings resolve to one membership, seen from the group and from the waypoint.
  EXPECT_EQ(opened->GetGroup(0)->GetWaypointCount(), 1);
  EXPECT_EQ(opened->GetWaypoint(0)->GetGroupCount(), 1);
  // The waypoint is grouped, so the ungrouped group does not hold it.
  EXPECT_EQ(other->GetUngroupedGroup()->GetWaypointCount(), 0);
}

// The same GUID twice in one section: the reader throws, the open reports 1.
TEST_F(Readers, AGuidTwiceInOneFileIsADataFault) {
  // The header counts two records in one section and the same record is written twice, so the
  // second repeats GUID G(2).
  const auto twice = [](uint16_t types, int32_t waypoints, uint16_t groups, uint16_t routes,
                        const std::function<void(FileBytes&)>& record) {
    FileBytes f;
    f.header(G(1), 1, 0, waypoints, types, groups, routes, 0, "");
    record(f);
    record(f);
    return f.b;
  };
  const struct {
    const char* text;
    Buffer bytes;
  } cases[] = {
      {"CWaypointReader2_0_0_0::Read: duplicate waypoint type GUID", twice(2, 0, 0, 0,
                                                                           [](FileBytes& f) {
                                                                             // A type record with a 1 by 1 icon, no overlay, font
                                                                             // sizes 10 and 8, zero flags, one pixel and an empty
                                                                             // name.
                                                                             f.common(G(2), 0, 0)
                                                                                 .f32(0)
                                                                                 .f32(0)
                                                                                 .u8(1)
                                                                                 .u8(1)
                                                                                 .u8(0)
                                                                                 .u8(0)
                                                                                 .u8(10)
                                                                                 .u8(8)
                                                                                 .u8(0)
                                                                                 .u8(0)
                                                                                 .u32(0)
                                                                                 .str8("");
                                                                           })},
      {"CWaypointReader2_0_0_0::Read: duplicate waypoint GUID",
       twice(0, 2, 0, 0, [](FileBytes& f) { f.common(G(2), 0, 0).f64(0).f64(0).u8(0).u8(0).str8(""); })},
      {"CWaypointReader2_0_0_0::Read: duplicate waypoint group GUID",
       twice(0, 0, 2, 0, [](FileBytes& f) { f.common(G(2), 0, 0).i32(0).str8(""); })},
      {"CWaypointReader2_0_0_0::Read: duplicate waypoint route GUID",
       twice(0, 0, 0, 2, [](FileBytes& f) { f.common(G(2), 0, 0).u16(0).str8(""); })},
  };
  for (const auto& c : cases) {
    int32_t status = -1;
    // The open catches the reader's exception and reports 1 without a database.
    EXPECT_EQ(Open(c.bytes, &status), nullptr) << c.text;
    EXPECT_EQ(status, 1) << c.text;
    // Only the fresh manager's own type remains; the type read before the repeat is dropped as
    // well.
    EXPECT_EQ(other->GetTypeCount(), 1) << c.text;

    // The reader itself, on the bytes after the format version.
    vm::DatabaseImpl target(static_cast<vm::ManagerImpl*>(manager.get()), GUID{}, "", 0, false);
    // The first 16 bytes, magic and format version, are skipped because the reader starts after
    // them.
    CMemoryViewStream stream(c.bytes.data() + 16, static_cast<int64_t>(c.bytes.size()) - 16);
    vm::DatabaseHeader header;
    vm::PendingReferences pending;
    int32_t readStatus = -1;
    try {
      // The reader has to throw on the second record; reaching the next line fails the case.
      vm::CWaypointReader2_0_0_0(target).Read(&stream, &header, &pending, nullptr, &readStatus);
      ADD_FAILURE() << "no exception for " << c.text;
    } catch (const CException& e) {
      // The message names the reader and the section whose GUID repeats.
      EXPECT_EQ(e.Message(), c.text);
    }
    // What the reader added before throwing is removed before target is destroyed.
    target.DiscardContents();
  }
}

TEST_F(Readers, AnOldFileWithATwiceMadeGuidReportsTheOldReadersFault) {
  // Old records carry no GUID; each one made while reading is G(7), so the second waypoint repeats
  // the first's.
  const vm::GuidSource previous = vm::SetGuidSource([](GUID* out) { *out = G(7); });
  const Buffer bytes = Old(
      [](FileBytes& f) {
        // A waypoint count of 2 and the first record, then a second identical one.
        OldWaypoint(f.i32(2));
        OldWaypoint(f);
      },
      [](FileBytes& f) { f.i32(0); });
  vm::DatabaseImpl target(static_cast<vm::ManagerImpl*>(manager.get()), GUID{}, "", 0, false);
  CMemoryViewStream stream(bytes.data() + 16, static_cast<int64_t>(bytes.size()) - 16);
  vm::DatabaseHeader header;
  int32_t status = -1;
  std::string message = "no exception";
  try {
    // No pending references are passed; the file has no routes to resolve.
    vm::CWaypointReader1_0_0_0(target).Read(&stream, &header, nullptr, nullptr, &status);
  } catch (const CException& e) {
    message = e.Message();
  }
  // The previous source is put back so GUIDs made afterwards come from it again.
  vm::SetGuidSource(previous);
  EXPECT_EQ(message, "CWaypointReader1_0_0_0::Read: duplicate waypoint GUID");
  target.DiscardContents();
}

}  // namespace
}  // namespace wptest
