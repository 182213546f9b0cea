// The database file byte for byte: what the writer puts down for the edge
// cases of each record, and hand-built files read back.
#include <functional>

#include "file_fixture.h"

namespace wptest {
namespace {

using FileBytesTest = FileTest;

// The header of db as saved: flags 1 (exportable), the fixture's name.
FileBytes HeaderOf(CWaypointDatabase* db, int32_t waypoints, uint16_t types, uint16_t groups, uint16_t routes,
                   uint8_t flags) {
  // The cast reaches the implementation's savedTime, which fills the header's stamp field, so each
  // test calls HeaderOf only after Saved has written the file it compares against.
  auto* impl = static_cast<vm::DatabaseImpl*>(db);
  // The counts and the flags byte come from the caller, not from db, so a wrong count or flag in
  // the saved file shows up as a byte difference in the comparison.
  return FileBytes().header(*db->GetGUID(), *db->GetVersion(), impl->savedTime, waypoints, types, groups,
                            routes, flags, T(db->GetName()));
}

TEST_F(FileBytesTest, AnEmptyDatabaseIsSixtyBytes) {
  // The last argument false gives a flags byte of 0 here, where the fixture's db saves 1; the
  // empty name leaves only its length byte.
  CWaypointDatabase* empty = manager->CreateDatabase(S("").get(), 0x01000000, false);
  Buffer bytes = Saved(empty);
  // 12 magic, 4 format version, 8 padding, 16 GUID, three u32 and three u16 fields and one flags
  // byte make 59 fixed bytes; the empty name's length byte is the 60th.
  EXPECT_EQ(bytes.size(), 60u);
  EXPECT_EQ(bytes, HeaderOf(empty, 0, 0, 0, 0, 0).b);
  empty->SetReadOnly(true);
  // The change mark is set through the implementation before saving again, so the second file
  // carries the new read-only bit.
  Db(empty)->MarkChanged();
  bytes = Saved(empty);
  // The flags byte sits at offset 58: 12 + 4 + 8 + 16 + 3 × 4 + 3 × 2.
  EXPECT_EQ(bytes[58], 0x2) << "bit 1 read-only";
  bytes = Saved(db);
  EXPECT_EQ(bytes, HeaderOf(db, 0, 0, 0, 0, 1).b) << "bit 0 exportable, name \"Test\"";
}

// One waypoint per case: the flags and the optional fields after the name.
struct OptionalCase {
  // Names the case in failure messages.
  const char* what;
  // Changes the waypoint; the second argument is a type made for the case, used only where a type
  // GUID must be written.
  std::function<void(CWaypoint*, CWaypointType*)> set;
  // The two flag bytes expected after the position, zero where every value equals what the writer
  // leaves out.
  uint8_t flagsA, flagsB;
  // Appends the optional fields expected after the name, in file order.
  std::function<void(FileBytes&, CWaypoint*)> tail;
};

TEST_F(FileBytesTest, OptionalFieldsAreWrittenOnlyWhenSetAndInTheirOrder) {
  // Every setter of every case writes its status here; it is checked once per case, after the set.
  int32_t st = 0;
  // Cases whose values the writer leaves out add neither a flag bit nor a field, so the record
  // ends at the name.
  const auto none = [](FileBytes&, CWaypoint*) {};
  // Label position 5 and Value2 -1 write nothing, while 0 and 0.0 each write a flag and a field:
  // label position 0 sets 0x02 in the second flag byte and adds one byte, Value2 0.0 sets 0x04 and
  // adds four, so a zero is not taken for an unset value.
  const std::vector<OptionalCase> cases = {
      {"all defaults", [](CWaypoint*, CWaypointType*) {}, 0, 0, none},
      {"label position 5", [&](CWaypoint* w, CWaypointType*) { w->SetLabelPosition(5, &st); }, 0, 0, none},
      {"label position 0", [&](CWaypoint* w, CWaypointType*) { w->SetLabelPosition(0, &st); }, 0, 0x02,
       [](FileBytes& f, CWaypoint*) { f.u8(0); }},
      {"Value2 -1", [&](CWaypoint* w, CWaypointType*) { w->SetValue2(-1.0f, &st); }, 0, 0, none},
      {"Value2 0.0", [&](CWaypoint* w, CWaypointType*) { w->SetValue2(0.0f, &st); }, 0, 0x04,
       [](FileBytes& f, CWaypoint*) { f.u32(0); }},
      {"the manager's default type", [&](CWaypoint* w, CWaypointType*) { w->SetType(nullptr, &st); }, 0, 0,
       none},
      {"every field",
       [&](CWaypoint* w, CWaypointType* t) {
         // Each optional field is set, so both flag bytes come out full.
         w->SetHeight(12.5, &st);
         w->SetSubname(S("sub").get(), &st);
         w->SetLabelPosition(8, &st);
         w->SetValue1(1.5f, &st);
         w->SetValue2(2.5f, &st);
         w->SetProximityDistance(3.5f, &st);
         w->SetValue3(-7, &st);
         w->SetComment(S("comment").get(), &st);
         // An explicit type writes its GUID; the default type (nullptr) writes none, as the case
         // above shows.
         w->SetType(t, &st);
         w->AddLink(S("a").get(), S("bb").get(), &st);
         // The second link has an empty first text, still written as a str32 of length zero; it
         // becomes LinkB while LinkA is the first link.
         w->SetLinkB(w->AddLink(S("").get(), S("c").get(), &st), &st);
         w->SetLinkA(w->GetLink(0), &st);
       },
       0xFF, 0x0F,
       [](FileBytes& f, CWaypoint* w) {
         // The fields follow the name in a fixed order, whatever order the setters ran in.
         f.f64(12.5).str8("sub").u8(8).f32(1.5f).f32(2.5f).f32(3.5f).i32(-7).str32("comment");
         // After the type GUID come the link count 2, each link's two texts, then the index of
         // LinkA (0) and of LinkB (1).
         f.guid(*w->GetType()->GetGUID()).u8(2).str32("a").str32("bb").str32("").str32("c").u8(0).u8(1);
       }},
  };
  for (const OptionalCase& c : cases) {
    // Each case gets its own database, so its file holds one type record and one waypoint record.
    CWaypointDatabase* d = manager->CreateDatabase(S("").get(), 0x01000000, false);
    Owned<CBmp32> i(Bitmap(1, 1, 0)), o(Bitmap(1, 1, 0));
    // The type exists only so the every-field case has a non-default type to write.
    CWaypointType* type = d->CreateType(i.get(), o.get(), 0, 0, 0, 10, 0, 0xFF000000u, 8, 0, 0xFF000000u);
    const WptPos3 at{0.25, -0.5, 0.0};
    CWaypoint* w = d->CreateWaypoint(&at, type);
    w->SetName(S("Buoy").get(), &st);
    // Resetting to the default type right away means only a case that sets a type writes a type
    // GUID.
    w->SetType(nullptr, &st);
    c.set(w, type);
    // A setter that refuses its value fails the case here rather than as a byte mismatch.
    ASSERT_EQ(st, 0) << c.what;
    const Buffer bytes = Saved(d);
    // The type record comes first; the waypoint record closes the file.
    FileBytes record;
    // The record starts with the 24 common bytes (GUID and the object's created and modified
    // fields), then latitude and longitude as doubles and the two flag bytes.
    record.common(*w->GetGUID(), F(w).created, F(w).modified).f64(0.25).f64(-0.5).u8(c.flagsA).u8(c.flagsB);
    record.str8("Buoy");
    c.tail(record, w);
    ASSERT_GE(bytes.size(), record.b.size()) << c.what;
    // The waypoint record closes the file, so comparing the file's last bytes avoids rebuilding
    // the type record in front of it.
    EXPECT_EQ(Buffer(bytes.end() - static_cast<ptrdiff_t>(record.b.size()), bytes.end()), record.b) << c.what;
    if (c.flagsA == 0 && c.flagsB == 0) {
      // 24 common bytes, 16 for the two doubles and 2 flag bytes give 42; the name "Buoy" adds its
      // length byte and 4 characters, 47 in all.
      EXPECT_EQ(record.b.size(), 42u + 1 + 4) << c.what;
    }
  }
}

TEST_F(FileBytesTest, TypeRecordsKeepColoursOnlyWhenTheyAreNotBlack) {
  // A two-pixel icon and a one-pixel overlay, so the type record carries 3 pixels of 4 bytes each.
  Owned<CBmp32> icon(Bmp32Create(2, 1, false)), overlay(Bmp32Create(1, 1, false));
  icon->GetRow(0)[0] = 0xAABBCCDDu;
  icon->GetRow(0)[1] = 0x01020304u;
  overlay->GetRow(0)[0] = 0x80FF0000u;
  // Name colour 0 is black with zero alpha and subname colour 1 is not black, so of the two only
  // the subname colour is expected in the file.
  CWaypointType* type =
      db->CreateType(icon.get(), overlay.get(), 1, 0.5f, -0.5f, 9, 1, 0x00000000u, 7, 2, 0x00000001u);
  // Opaque black for both colours: neither is written and both flag bytes are zero.
  CWaypointType* opaque =
      db->CreateType(icon.get(), overlay.get(), 0, 0.0f, 0.0f, 9, 0, 0xFF000000u, 7, 0, 0xFF000000u);
  const Buffer bytes = Saved(db);
  // Builds one expected type record; y is passed in rather than read from the type.
  const auto record = [&](CWaypointType* t, uint8_t flagsA, uint8_t flagsB, float y) {
    FileBytes f;
    // After the common bytes: hotspot x and y as floats, then icon width 2, icon height 1, overlay
    // width 1 and overlay height 1.
    f.common(*t->GetGUID(), F(t).created, F(t).modified).f32(t->GetHotspotX()).f32(y).u8(2).u8(1).u8(1).u8(1);
    // Then the font sizes 9 and 7, the two flag bytes and the pixels; the first icon pixel spelled
    // out byte by byte shows 0xAABBCCDD stored little-endian.
    f.u8(9).u8(7).u8(flagsA).u8(flagsB).u8(0xDD).u8(0xCC).u8(0xBB).u8(0xAA).u32(0x01020304u).u32(0x80FF0000u);
    return f.str8(T(t->GetName()));
  };
  FileBytes expected = HeaderOf(db, 0, 2, 0, 0, 1);
  // Registry order is GUID order.
  const bool typeFirst = db->GetType(0) == type;
  FileBytes first =
      typeFirst ? record(type, 1 | (2 << 3) | 0x80, 1, -0.5f).u32(1) : record(opaque, 0, 0, 0.0f);
  FileBytes second =
      typeFirst ? record(opaque, 0, 0, 0.0f) : record(type, 1 | (2 << 3) | 0x80, 1, -0.5f).u32(1);
  expected.append(first).append(second);
  EXPECT_EQ(bytes, expected.b);

  int32_t status = -1;
  CWaypointDatabase* opened = Open(bytes, &status);
  ASSERT_EQ(status, 0);
  int32_t at = -1;
  // The type is found by GUID since its index depends on the GUID order.
  ASSERT_TRUE(opened->FindType(type->GetGUID(), &at));
  EXPECT_EQ(opened->GetType(at)->GetNameColour(), 0xFF000000u) << "black without alpha reads as opaque black";
  // The written subname colour comes back as it was, while the unwritten name colour reads as
  // opaque black.
  EXPECT_EQ(opened->GetType(at)->GetSubnameColour(), 0x00000001u);
}

TEST_F(FileBytesTest, AnExportLeavesOutMembersAndReferencesThatAreNotExported) {
  CWaypoint* shown = Waypoint(1, 2, "shown");
  CWaypoint* hidden = Waypoint(3, 4, "hidden");
  CWaypointGroup* group = db->CreateGroup();
  int32_t status = 0;
  group->AddWaypoint(shown, &status);
  group->AddWaypoint(hidden, &status);
  Owned<CWaypointList> waypoints(WaypointListCreate());
  Owned<CWaypointGroupList> groups(WaypointGroupListCreate());
  waypoints->Add(shown);
  groups->Add(group);
  // Only shown and the group are passed; the two null arguments add nothing else to the export.
  manager->ExportDatabase(S(P("x.wdb")).get(), nullptr, waypoints.get(), groups.get(), nullptr, &status);
  ASSERT_EQ(status, 0);
  const Buffer bytes = tracktest::ReadFile(P("x.wdb"));
  ASSERT_GT(bytes.size(), 60u + 16);
  // 6 is the read-only bit 0x2 together with 0x4, without the exportable bit 0x1.
  EXPECT_EQ(bytes[58], 6) << "read-only and export mark";
  // Bytes 60 to 76 are read as the first waypoint record's GUID, so the exported header is 60
  // bytes with an empty name and no type record comes before it.
  const Buffer shownGuid(bytes.begin() + 60, bytes.begin() + 76);
  // The exported copy is given a GUID of its own, so shown's GUID does not appear in the file.
  EXPECT_NE(std::memcmp(shownGuid.data(), shown->GetGUID(), 16), 0) << "a new GUID";
  // The group record ends the file: count 1, the name, the one member.
  FileBytes tail;
  // The member count is 1, not 2: hidden was not exported, so it is left out of the group's list.
  tail.i32(1).str8(T(group->GetName()));
  // The one member is the new GUID read from the file, which ties the group to the exported
  // waypoint.
  tail.b.insert(tail.b.end(), shownGuid.begin(), shownGuid.end());
  EXPECT_EQ(Buffer(bytes.end() - static_cast<ptrdiff_t>(tail.b.size()), bytes.end()), tail.b);
  EXPECT_EQ(group->GetWaypointCount(), 2) << "the objects themselves are unchanged";
}

// A file of one type record with the given icon and hotspot.
Buffer OneType(int32_t iconSide, float hotspotX, float hotspotY, uint8_t nameSize = 10) {
  FileBytes f;
  f.header(G(1), 1, 0, 0, 1, 0, 0, 0, "").common(G(2), 0, 0).f32(hotspotX).f32(hotspotY);
  // Icon width iconSide and height 1, an overlay of 0 by 0, the font sizes nameSize and 8, and two
  // zero flag bytes.
  f.u8(static_cast<uint8_t>(iconSide)).u8(1).u8(0).u8(0).u8(nameSize).u8(8).u8(0).u8(0);
  // Four bytes per pixel for the iconSide by 1 icon and none for the empty overlay, then the name
  // "T".
  return f.pad(static_cast<size_t>(iconSide) * 4).str8("T").b;
}

TEST_F(FileBytesTest, VersionsMagicAndTypeRecordsAreChecked) {
  const auto start = [](const std::string& magic, uint32_t version) {
    // The 43 zero bytes and the zero name length are the rest of a header after magic and version:
    // 8 padding, 16 GUID, three u32, three u16 and the flags byte.
    return FileBytes().raw(magic).u32(version).pad(43).u8(0).b;
  };
  const struct {
    const char* what;
    Buffer bytes;
    int32_t code;
  } cases[] = {
      {"2.0.0.1", start("VelmoraWptDB", 0x02000001), 0x10022},
      {"3.0.0.0", start("VelmoraWptDB", 0x03000000), 0x10022},
      {"1.0.0.1", start("VelmoraWptDB", 0x01000001), 0x10021},
      {"0.0.0.0", start("VelmoraWptDB", 0), 0x10021},
      {"another magic", start("VelmoraWptDX", 0x02000000), 0x10020},
      {"icon width 65", OneType(65, 0, 0), 0xA0015},
      {"icon width 0", OneType(0, 0, 0), 0xA0014},
      {"hotspot -0.6", OneType(4, -0.6f, 0), 0xA0016},
      {"hotspot beyond the icon", OneType(4, 0, 0.6f), 0xA0016},
      {"name font size 0", OneType(4, 0, 0, 0), 0xA001E},
      {"hotspot -0.5", OneType(4, -0.5f, -0.5f), 0},
      {"hotspot side - 0.5", OneType(4, 3.5f, 0.5f), 0},
  };
  for (const auto& c : cases) {
    int32_t status = -1;
    CWaypointDatabase* opened = Open(c.bytes, &status);
    EXPECT_EQ(status, c.code) << c.what;
    EXPECT_EQ(opened != nullptr, c.code == 0) << c.what;
    EXPECT_EQ(other->GetDatabaseCount(), c.code == 0 ? 1 : 0) << c.what << ": nothing is read";
    // A fresh manager holds one type of its own; the file's single type is added to it only when
    // the open succeeds.
    EXPECT_EQ(other->GetTypeCount(), c.code == 0 ? 2 : 1) << c.what;
  }
}

TEST_F(FileBytesTest, ADatabaseEmbeddedAtAnOffsetReadsAsOnItsOwn) {
  CWaypointType* type = Type();
  CWaypoint* a = Waypoint(52, 5, "a");
  int32_t st = 0;
  a->SetType(type, &st);
  CWaypointRoute* route = db->CreateRoute();
  // The waypoint's type and the route point's waypoint are references the embedded read must
  // resolve.
  route->AppendWaypoint(a, 10.0f, &st);
  const Buffer alone = Saved(db);
  // 1234 filler bytes ahead of the saved file and 100 after it, neither of them part of the
  // database.
  Buffer embedded(1234, 0x5A);
  embedded.insert(embedded.end(), alone.begin(), alone.end());
  embedded.insert(embedded.end(), 100, 0xEE);  // the archive goes on

  int32_t status = -1;
  ASSERT_NE(Open(alone, &status), nullptr);
  // Open replaces other with a new manager, so the store read from the plain file is kept here to
  // compare with the embedded one.
  Owned<CWaypointManager> first = std::move(other);
  // Offset 1234 is where the saved bytes begin.
  CWaypointDatabase* inside = Open(embedded, &status, 1234);
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(vm::SameStoreContents(first.get(), other.get()));
  EXPECT_TRUE(SameGuid(inside->GetGUID(), *db->GetGUID()));
  // References inside the file resolve to objects of the same opened database.
  EXPECT_EQ(inside->GetWaypoint(0)->GetType(), inside->GetType(0));
  EXPECT_EQ(inside->GetRoute(0)->GetPoint(0)->GetWaypoint(), inside->GetWaypoint(0));

  // At 1233 the magic starts one byte early with a 0x5A filler byte, so the code for another magic
  // is reported.
  Open(embedded, &status, 1233);
  EXPECT_EQ(status, 0x10020) << "one byte off";
  // Even an offset past the end is answered with a status rather than a database.
  Open(embedded, &status, static_cast<int64_t>(embedded.size()) + 1);
  EXPECT_NE(status, 0) << "beyond the end";
}

// Version 1.0.0.0: deleted waypoint records still count for the route points
// that refer to them by index.
TEST_F(FileBytesTest, AnOldFileKeepsWaypointsAndRoutesAndSkipsTheTables) {
  // A day count used as the created and modified stamp of the records.
  const double day = 40000.5;  // 2009-07-06 12:00
  FileBytes f;
  f.raw("VelmoraWptDB").u32(0x01000000);
  // One type record: marker 0xAA, record version 0, its name, then width 2 and height 1 with 8
  // bytes of pixels, all skipped with the table.
  f.i32(1).u8(0xAA).i32(0).str32("type").u8(0).i32(0).f64(0).i32(2).i32(1).pad(8);
  // Three waypoint records follow.
  f.i32(3);
  // Record version 0 carries no extra fields after its last i32.
  f.u8(0xAA).i32(0).i32(0).f64(0.9).f64(0.1).str32("Harbour").u8(0).i32(0).f64(day).i32(-1);
  // The second record is the deleted one; record version 1 brings the extra fields on the next
  // line.
  f.u8(0xAA).i32(1).i32(1).f64(0.8).f64(0.2).str32("Gone").u8(0).i32(1).f64(day).i32(0);
  // The extras of a version 1 record, ending with a link count of 0.
  f.i32(0).str32("first text").i32(0).i32(0).str32("").i32(0);
  // The last i32 before the extras, 5, comes back as the label position.
  f.u8(0xAA).i32(1).i32(2).f64(0.7).f64(0.3).str32("Light").u8(0).i32(0).f64(day).i32(5);
  // Of these extras the second text is kept as the comment; the link count 2 brings the two pairs
  // of texts below.
  f.i32(0).str32("not kept").i32(0).i32(0).str32("kept comment").i32(2);
  f.str32("l1").str32("t1").str32("l2").str32("t2");
  // One group with a count of 3 and 12 bytes after it, skipped with the table.
  f.i32(1).u8(0xAA).i32(0).str32("group").u8(0).i32(0).f64(0).i32(3).pad(12);
  // One route, created at day + 1, with 4 points.
  f.i32(1).u8(0xAA).i32(0).str32("Tour").u8(0).i32(0).f64(day + 1).i32(4);
  // Index 0 is the first record, Harbour, with radius 10.
  f.i32(0).f64(10.0).str32("p1");
  // Index 1 is the deleted record: indices count records in the file, not the waypoints kept.
  f.i32(1).f64(20.0).str32("p2");
  // Index -1 is a free point carrying its own latitude and longitude before its radius.
  f.i32(-1).f64(0.6).f64(0.4).f64(30.0).str32("p3");
  // Index 2 is Light; the radius 1e300 is beyond the float range.
  f.i32(2).f64(1e300).str32("p4");

  int32_t status = -1;
  CWaypointDatabase* old = Open(f.b, &status);
  ASSERT_EQ(status, 0);
  ASSERT_NE(old, nullptr);
  // The type and group tables are skipped, so the opened database has neither.
  EXPECT_EQ(old->GetTypeCount(), 0);
  EXPECT_EQ(old->GetGroupCount(), 0);
  EXPECT_EQ(*old->GetVersion(), 0u);
  EXPECT_EQ(T(old->GetName()), "");
  EXPECT_TRUE(old->IsExportable());
  // 5 is the exportable bit 1 together with 4, the bit the export test reads beside read-only.
  EXPECT_EQ(Db(old)->flags, 5);
  // The file has no GUID of its own, so the database gets a new nonzero one.
  EXPECT_FALSE(SameGuid(old->GetGUID(), GUID{}));
  ASSERT_EQ(old->GetWaypointCount(), 2) << "the deleted record is left out";
  int32_t at = -1;
  ASSERT_TRUE(old->FindWaypointByName(S("Light").get(), &at));
  CWaypoint* light = old->GetWaypoint(at);
  EXPECT_EQ(T(light->GetComment()), "kept comment");
  ASSERT_EQ(light->GetLinkCount(), 2);
  EXPECT_EQ(T(light->GetLink(1)->text2), "t2");
  // With the type table skipped the waypoint takes the manager's default type; Value2 keeps -1,
  // which old records do not carry.
  EXPECT_EQ(light->GetType(), other->GetDefaultType());
  EXPECT_EQ(light->GetLabelPosition(), 5);
  EXPECT_EQ(light->GetValue2(), -1.0f);
  EXPECT_DOUBLE_EQ(light->GetCreated(), day);
  EXPECT_DOUBLE_EQ(light->GetModified(), day);

  ASSERT_EQ(old->GetRouteCount(), 1);
  CWaypointRoute* tour = old->GetRoute(0);
  EXPECT_EQ(T(tour->GetName()), "Tour");
  EXPECT_DOUBLE_EQ(tour->GetCreated(), day + 1);
  ASSERT_EQ(tour->GetPointCount(), 4);
  ASSERT_TRUE(old->FindWaypointByName(S("Harbour").get(), &at));
  EXPECT_EQ(tour->GetPoint(0)->GetWaypoint(), old->GetWaypoint(at));
  EXPECT_EQ(tour->GetPoint(1)->GetWaypoint(), nullptr) << "its record was deleted";
  EXPECT_EQ(tour->GetPoint(1)->GetLatitude(), 0.8) << "but its position is kept";
  EXPECT_EQ(T(tour->GetPoint(1)->GetOwnName()), "p2");
  EXPECT_EQ(tour->GetPoint(2)->GetLatitude(), 0.6);
  EXPECT_EQ(tour->GetPoint(2)->GetRadius(), 30.0f);
  EXPECT_EQ(tour->GetPoint(3)->GetWaypoint(), light);
  EXPECT_TRUE(std::isinf(tour->GetPoint(3)->GetRadius())) << "a radius beyond float";
  // Distances from the start grow along the route, from 0 at the first point.
  EXPECT_EQ(tour->GetPoint(0)->GetDistanceFromStart(), 0.0);
  EXPECT_GT(tour->GetPoint(3)->GetDistanceFromStart(), tour->GetPoint(2)->GetDistanceFromStart());
}

}  // namespace
}  // namespace wptest
