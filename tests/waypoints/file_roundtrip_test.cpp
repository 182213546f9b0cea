// Saving and reading back: every value the setters accept comes back as it
// was, and what the file cannot hold is refused before anything is written.
#include <cfloat>
#include <climits>
#include <functional>
#include <limits>

#include "file_fixture.h"
#include "waypoints/file_writer.h"
#include "waypoints/time_stamp.h"

namespace wptest {
namespace {

// Every byte value, so no text is taken for a terminated one.
std::string AllBytes(size_t length) {
  std::string s(length, '\0');
  // i × 7 + 3 modulo 256 runs through every byte value in each 256 steps since 7 is odd; i = 219
  // gives 1536, a zero byte, so even a 255-byte string holds a NUL.
  for (size_t i = 0; i < length; ++i) s[i] = static_cast<char>(i * 7 + 3);
  return s;
}

class RoundTrip : public FileTest {
protected:
  // Saves database, opens the file in a second manager and compares both stores.
  void ExpectRoundTrip(CWaypointDatabase* database, const std::string& what) {
    int32_t status = -1;
    database->SaveAs(S(P("trip.wdb")).get(), &status);
    ASSERT_EQ(status, 0) << what;
    // A second manager reads the file, so the comparison is between two stores built apart.
    other.reset(MakeManager());
    // The open runs inside the new manager's loading bracket, as in Open.
    other->BeginLoading(1, nullptr);
    CWaypointDatabase* back = other->OpenDatabase(S(P("trip.wdb")).get(), 0, &status);
    other->EndLoading();
    ASSERT_EQ(status, 0) << what;
    ASSERT_NE(back, nullptr) << what;
    // Whole stores are compared, covering every type, waypoint, group and route the file carried.
    EXPECT_TRUE(vm::SameStoreContents(manager.get(), other.get())) << what;
    EXPECT_TRUE(SameGuid(back->GetGUID(), *database->GetGUID())) << what;
    EXPECT_EQ(*back->GetVersion(), *database->GetVersion()) << what;
    EXPECT_EQ(T(back->GetName()), T(database->GetName())) << what;
    EXPECT_EQ(back->IsExportable(), database->IsExportable()) << what;
    EXPECT_EQ(back->IsReadOnly(), database->IsReadOnly()) << what;
    // A database just read reports no unsaved changes.
    EXPECT_FALSE(back->IsChanged()) << what;
  }
};

TEST_F(RoundTrip, ADatabaseWithEveryFieldSetComesBackWhole) {
  // Every setter below writes into st, checked once after the routes are built.
  int32_t st = 0;
  Owned<CBmp32> icon(Pattern(64, 64, 1)), overlay(Pattern(16, 16, 2)), small(Pattern(1, 1, 3));
  // A 64 by 64 icon is the widest accepted, hotspot x 63.5 and y -0.5 are the two ends of the
  // hotspot range, and alpha 0x7F gives a colour that is not opaque.
  CWaypointType* t1 =
      db->CreateType(icon.get(), overlay.get(), 1, 63.5f, -0.5f, 255, 7, 0x7F123456u, 1, 5, 0xFFFFFFFFu);
  CWaypointType* t2 = db->CreateType(small.get(), small.get(), 0, 0.0f, 0.0f, 1, 0, 0xFF000000u, 0, 0, 1u);
  // 255 bytes is the longest name a one-byte length carries.
  t1->SetName(S(std::string(255, 'T')).get(), &st);
  t2->SetName(S("").get(), &st);
  t1->SetCreated(36526.0, &st);
  CWaypoint* full = Waypoint(-90, -180, std::string(255, 'n'));
  full->SetHeight(-10994.5, &st);
  full->SetSubname(S(AllBytes(255)).get(), &st);
  // 70000 bytes is more than a 16-bit length can count.
  full->SetComment(S(AllBytes(70000)).get(), &st);
  full->SetValue1(FLT_MAX, &st);
  full->SetValue2(FLT_MIN / 2, &st);  // a subnormal
  full->SetProximityDistance(0.001f, &st);
  full->SetValue3(INT32_MIN, &st);
  full->SetLabelPosition(8, &st);
  full->SetType(t1, &st);
  // 255 links is the most a record holds; 256 are refused when saving.
  for (int i = 0; i < 255; ++i)
    full->AddLink(S(i == 0 ? AllBytes(70000) : "").get(), S(std::to_string(i)).get(), &st);
  // LinkA is the last link, index 254, the largest index byte a link can have.
  full->SetLinkA(full->GetLink(254), &st);
  full->SetLinkB(full->GetLink(0), &st);
  full->SetCreated(vm::kStampLastDays, &st);
  CWaypoint* plain = Waypoint(89.999, 179.999);
  plain->SetValue3(INT32_MAX, &st);
  plain->SetType(t2, &st);
  // loose joins no group, so after reading it is the only waypoint of the ungrouped group.
  CWaypoint* loose = Waypoint(0, 0, "loose");
  CWaypointGroup* both = db->CreateGroup();
  both->AddWaypoint(full, &st);
  both->AddWaypoint(plain, &st);
  // A second group, with an empty name and no members.
  db->CreateGroup()->SetName(S("").get(), &st);
  CWaypointRoute* route = db->CreateRoute();
  const WptPos3 a{0.1, 0.2, 33.0}, b{-0.3, 3.0, 0.0};
  route->AppendWaypoint(full, 0.0f, &st);
  // A free point with radius FLT_MAX and a 255-byte name.
  route->AppendPoint(&a, FLT_MAX, &st)->SetName(S(std::string(255, 'p')).get(), &st);
  // A negative radius, then a NaN one on the next point; full appears in the route twice.
  route->AppendWaypoint(loose, -5.0f, &st);
  route->AppendPoint(&b, std::numeric_limits<float>::quiet_NaN(), &st);
  route->AppendWaypoint(full, 50.0f, &st);
  // A route with no points.
  db->CreateRoute();
  ASSERT_EQ(st, 0);
  // Read-only is set after every change and compared by ExpectRoundTrip.
  db->SetReadOnly(true);
  ExpectRoundTrip(db, "every field");

  CWaypointDatabase* back = other->GetDatabase(0);
  int32_t at = -1;
  ASSERT_TRUE(back->FindWaypoint(full->GetGUID(), &at));
  CWaypoint* copy = back->GetWaypoint(at);
  // LinkA points at the read copy's own last link.
  EXPECT_EQ(copy->GetLinkA(), copy->GetLink(254));
  EXPECT_EQ(T(copy->GetComment()), AllBytes(70000));
  EXPECT_EQ(copy->GetGroupCount(), 1);
  // full and plain are in the first group, so only loose is left ungrouped.
  EXPECT_EQ(other->GetUngroupedGroup()->GetWaypointCount(), 1) << "only the loose waypoint";
  // The waypoints of a read-only database come back read-only.
  EXPECT_TRUE(copy->IsReadOnly());
}

// One accepted value per case, set on a fresh database and read back.
struct ValueCase {
  const char* what;
  std::function<void(CWaypointDatabase*, int32_t*)> set;
};

TEST_F(RoundTrip, EveryValueTheSettersAcceptComesBack) {
  // Each case makes a waypoint of the default type at 0.5, 0.5 and applies one setter.
  const auto onWaypoint = [this](std::function<void(CWaypoint*, int32_t*)> f) {
    return [this, f](CWaypointDatabase* d, int32_t* st) {
      const WptPos3 at{0.5, 0.5, 0.0};
      f(d->CreateWaypoint(&at, nullptr), st);
    };
  };
  // Each case makes a type from the fixture's icon and overlay and applies its setters.
  const auto onType = [this](std::function<void(CWaypointType*, int32_t*)> f) {
    return [this, f](CWaypointDatabase* d, int32_t* st) {
      f(d->CreateType(icon.get(), overlay.get(), 0, 1.0f, 1.0f, 10, 0, 0xFF000000u, 8, 0, 0xFF000000u), st);
    };
  };
  std::vector<ValueCase> cases;
  // 1e-45f is the smallest subnormal float; it has to come back bit for bit.
  for (float v : {0.0f, 1e-45f, 0.003f, FLT_MAX})
    cases.push_back({"Value1", onWaypoint([v](CWaypoint* w, int32_t* st) { w->SetValue1(v, st); })});
  // -1 is not written at all and must still read back as -1.
  for (float v : {-1.0f, 0.0f, 123.0f, FLT_MAX})
    cases.push_back({"Value2", onWaypoint([v](CWaypoint* w, int32_t* st) { w->SetValue2(v, st); })});
  for (float v : {0.0f, 37.5f, FLT_MAX})
    cases.push_back(
        {"proximity", onWaypoint([v](CWaypoint* w, int32_t* st) { w->SetProximityDistance(v, st); })});
  // INT32_MIN and INT32_MAX span the whole i32 field.
  for (int32_t v : {INT32_MIN, -1, 0, INT32_MAX})
    cases.push_back({"Value3", onWaypoint([v](CWaypoint* w, int32_t* st) { w->SetValue3(v, st); })});
  // 0 to 8 are the label positions the reader accepts.
  for (int32_t v = 0; v <= 8; ++v)
    cases.push_back(
        {"label position", onWaypoint([v](CWaypoint* w, int32_t* st) { w->SetLabelPosition(v, st); })});
  // Latitude and longitude at plus and minus pi/2 and pi, and heights of -0.0, 1e300 and NaN.
  for (const WptPos3& p :
       {WptPos3{1.5707963267948966, -3.141592653589793, 0.0}, WptPos3{-1.5707963267948966, 3.1415926, -0.0},
        WptPos3{0.0, 0.0, 1e300}, WptPos3{0.1, 0.2, std::numeric_limits<double>::quiet_NaN()}})
    cases.push_back({"position", onWaypoint([p](CWaypoint* w, int32_t* st) { w->SetPosition(&p, st); })});
  for (double days : {36526.0, 45000.123456, vm::kStampLastDays})
    cases.push_back({"created", onWaypoint([days](CWaypoint* w, int32_t* st) { w->SetCreated(days, st); })});
  // Non-black colours of any alpha come back as they were; 0xFF000000 is left out of the file and
  // reads back as the same opaque black.
  for (uint32_t c : {0x00000001u, 0x00FFFFFFu, 0x7F123456u, 0xFFFFFFFFu, 0xFF000000u})
    cases.push_back({"colour", onType([c](CWaypointType* t, int32_t* st) {
                       t->SetNameColour(c, st);
                       // The subname setter runs only if the name setter reported 0, so a failure
                       // of either leaves st nonzero.
                       if (*st == 0) t->SetSubnameColour(c, st);
                     })});
  // Sizes 1 and 255 are the ends of the range; 0 and 256 are refused on save.
  for (int32_t size : {1, 255})
    cases.push_back({"font size", onType([size](CWaypointType* t, int32_t* st) {
                       t->SetNameFontSize(size, st);
                       if (*st == 0) t->SetSubnameFontSize(size, st);
                     })});
  for (int32_t style = 0; style <= 15; ++style)
    cases.push_back({"font style", onType([style](CWaypointType* t, int32_t* st) {
                       t->SetNameFontStyle(style, st);
                       if (*st == 0) t->SetSubnameFontStyle(style, st);
                     })});
  // Type flags across the u8 range, with the hotspot at 31.5 and -0.5.
  for (uint8_t flag : {0, 1, 2, 255})
    cases.push_back({"type flag", onType([this, flag](CWaypointType* t, int32_t* st) {
                       t->SetImages(icon.get(), overlay.get(), flag, 31.5f, -0.5f, st);
                     })});
  cases.push_back({"radius", [](CWaypointDatabase* d, int32_t* st) {
                     const WptPos3 at{0, 0, 0};
                     // One free point; each radius is set on it in turn, so the last one,
                     // infinity, is what is saved.
                     CRoutePoint* p = d->CreateRoute()->AppendPoint(&at, 1.0f, st);
                     for (float r : {-1.0f, 0.0f, FLT_MAX, std::numeric_limits<float>::infinity()})
                       if (*st == 0) p->SetRadius(r, st);
                   }});
  for (const ValueCase& c : cases) {
    // A fresh manager per case leaves only this case's objects in the stores compared.
    manager.reset(MakeManager());
    // Version 0xFFFFFFFF, the largest a u32 holds.
    CWaypointDatabase* d = manager->CreateDatabase(S("values").get(), 0xFFFFFFFFu, false);
    // st starts at -1, so a case passes only if its setters report 0.
    int32_t st = -1;
    c.set(d, &st);
    ASSERT_EQ(st, 0) << c.what;
    ExpectRoundTrip(d, c.what);
  }
}

TEST_F(RoundTrip, BlackOfAnyAlphaReadsAsOpaqueBlack) {
  CWaypointType* type = Type();
  int32_t st = 0;
  // Black with alpha 0x80 and black with alpha 0 are both left out of the file.
  type->SetNameColour(0x80000000u, &st);
  type->SetSubnameColour(0x00000000u, &st);
  int32_t status = -1;
  CWaypointDatabase* back = Open(Saved(db), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(back->GetType(0)->GetNameColour(), 0xFF000000u);
  EXPECT_EQ(back->GetType(0)->GetSubnameColour(), 0xFF000000u);
}

TEST_F(RoundTrip, ADatabaseNameIsCutTo255Bytes) {
  // The 300-byte name is kept in memory, but only 255 bytes fit the header's one-byte length.
  CWaypointDatabase* named = manager->CreateDatabase(S(std::string(300, 'd')).get(), 1, true);
  int32_t status = -1;
  CWaypointDatabase* back = Open(Saved(named), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(T(back->GetName()), std::string(255, 'd'));
}

// What the file cannot hold is refused before the file on disk is touched.
TEST_F(RoundTrip, ContentsTheFileCannotHoldAreRefused) {
  // The file as saved before any bad content; each refused save must leave it byte for byte.
  const Buffer before = Saved(db);
  const auto refused = [&](const char* what, int32_t code) {
    int32_t status = 0;
    vm::DatabaseImpl* impl = Db(db);
    // Marked changed so that Save has something to write.
    impl->MarkChanged();
    db->Save(&status);
    EXPECT_EQ(status, code) << what;
    EXPECT_EQ(tracktest::ReadFile(P("saved.wdb")), before) << what;
    // A refused save keeps the database marked as changed.
    EXPECT_TRUE(db->IsChanged()) << what;
  };
  Owned<CBmp32> wide(Bitmap(65, 1, 0)), overlay256(Bitmap(256, 1, 0)), one(Bitmap(1, 1, 0));
  // The icon is 65 wide, one more than the widest accepted.
  CWaypointType* type = db->CreateType(wide.get(), one.get(), 0, 0, 0, 10, 0, 0, 8, 0, 0);
  refused("icon 65 wide", 0xA0015);
  int32_t st = 0;
  // Valid images again, so each later case holds a single refused value.
  type->SetImages(one.get(), one.get(), 0, 0, 0, &st);
  // The font size is written into the implementation directly, past the setters.
  vm::Impl(type)->nameFont.size = 0;
  refused("name font 0", 0xA001E);
  vm::Impl(type)->nameFont.size = 10;
  vm::Impl(type)->subnameFont.size = 256;
  // 256 does not fit the byte that holds a font size.
  refused("subname font 256", 0xA001F);
  vm::Impl(type)->subnameFont.size = 8;
  // 2.0 lies outside -0.5 to 0.5, the hotspot range of a 1 by 1 icon.
  vm::Impl(type)->hotspotX = 2.0f;
  refused("hotspot outside", 0xA0016);
  // Deleted so the overlay case below is the only refused value.
  type->Delete(&st);
  CWaypointType* wideOverlay = db->CreateType(one.get(), overlay256.get(), 0, 0, 0, 10, 0, 0, 8, 0, 0);
  // A too-wide overlay gives the same code as a too-wide icon.
  refused("overlay 256 wide", 0xA0015);
  wideOverlay->Delete(&st);

  CWaypoint* w = Waypoint(0, 0);
  // Links appended through the loaded path, past AddLink; 256 is one more than a record holds.
  for (int i = 0; i < 256; ++i) vm::Impl(w)->AppendLoadedLink("", "");
  refused("256 links", 0xA000B);
  w->Delete(&st);
  vm::RouteImpl* route = vm::Impl(db->CreateRoute());
  const WptPos3 at{0, 0, 0};
  // 65536 points is one more than the u16 point count of a route record holds.
  for (int i = 0; i < 65536; ++i) route->AppendLoadedPoint(at, 0, "");
  refused("65536 points", 0xA000D);
  route->Delete(&st);
  // Every Delete above has to report 0.
  ASSERT_EQ(st, 0);

  // The counts of the header, through a writer over lists of one repeated object.
  const auto counted = [&](int32_t types, int32_t waypoints, int32_t groups, int32_t routes) {
    vm::CPointerList t, w, g, r;
    const auto fill = [](vm::CPointerList& list, int32_t n, CWaypointObject* o) {
      list.SetCapacity(n);
      for (int32_t i = 0; i < n; ++i) list.Append(o);
    };
    CWaypoint* wp = Waypoint(1, 1);
    fill(t, types, Type());
    fill(w, waypoints, wp);
    fill(g, groups, db->CreateGroup());
    fill(r, routes, db->CreateRoute());
    vm::CWaypointFileWriter writer;
    int32_t status = -1;
    vm::WaypointFileWriterBuild(db->GetName(), &g, &writer, db->GetGUID(), 1, 0, false, false, &t, &w, &r,
                                false, &status);
    return status;
  };
  // The largest counts pass: 65535 in each u16 field and 0xFFFFFF waypoints.
  EXPECT_EQ(counted(65535, 0xFFFFFF, 65535, 65535), 0);
  // One past each limit is refused with the code of its own section; 0x1000000 waypoints is one
  // past 24 bits.
  EXPECT_EQ(counted(65536, 0, 0, 0), 0xA000E);
  EXPECT_EQ(counted(0, 0, 65536, 0), 0xA000A);
  EXPECT_EQ(counted(0, 0, 0, 65536), 0xA000C);
  EXPECT_EQ(counted(0, 0x1000000, 0, 0), 0xA000F);
}

}  // namespace
}  // namespace wptest
