/*
 * Checks single waypoint records in a store fixture that supplies a manager, its database db and
 * helpers such as Waypoint, Type and MarkSaved. The tests cover what a new waypoint starts with,
 * how names are generated, the limits and ranges the setters enforce, and how changes mark the
 * database. Each setter reports through an int32_t status: 0 on success, 0x1 for a refused
 * argument, 0xA0000 when the database or object is read-only, and other codes for size limits. The
 * refused calls checked here leave the record as it was and the database unmarked.
 */
#include <functional>
#include <vector>

#include "store_fixture.h"

namespace wptest {
namespace {

using WaypointRecord = StoreTest;

TEST_F(WaypointRecord, ANewWaypointHasTheDefaults) {
  // This is the first waypoint of the database, so its generated name is wp1.
  CWaypoint* w = Waypoint(52, 5);
  EXPECT_EQ(T(w->GetName()), "wp1");
  EXPECT_EQ(w->GetType(), manager->GetDefaultType());
  // Label position 5 and value2 -1, the value a later test treats as not set.
  EXPECT_EQ(w->GetLabelPosition(), 5);
  EXPECT_EQ(w->GetValue1(), 0.0f);
  EXPECT_EQ(w->GetValue2(), -1.0f);
  EXPECT_EQ(w->GetProximityDistance(), 0.0f);
  EXPECT_EQ(w->GetValue3(), 0);
  ASSERT_NE(w->GetSubname(), nullptr);
  ASSERT_NE(w->GetComment(), nullptr);
  EXPECT_EQ(w->GetSubname()->length, 0);
  EXPECT_EQ(w->GetComment()->length, 0);
  EXPECT_EQ(w->GetLinkCount(), 0);
  EXPECT_EQ(w->GetGroupCount(), 0);
  EXPECT_EQ(w->GetDatabase(), db);
  EXPECT_EQ(w->GetManager(), manager.get());
  EXPECT_TRUE(w->IsExportable());
  EXPECT_FALSE(w->IsReadOnly());
  EXPECT_FALSE(w->IsTemporary());
  int32_t at = -1;
  CWaypointGroup* ungrouped = manager->GetUngroupedGroup();
  // A new waypoint starts in the manager's ungrouped group.
  EXPECT_TRUE(ungrouped->FindWaypoint(w, &at));
  EXPECT_EQ(ungrouped->GetWaypoint(at), w);
  EXPECT_TRUE(db->IsChanged());
  EXPECT_GE(w->GetCreated(), 46000.0);  // a day count of this century
  // Created and modified are the same instant at creation.
  EXPECT_EQ(w->GetCreated(), w->GetModified());
}

TEST_F(WaypointRecord, GeneratedNamesFillTheFirstGap) {
  struct Case {
    std::vector<std::string> present;
    std::string next;
  };
  // The next name is the prefix with the smallest unused number from 1: {wp1, WP2, wp10} takes 1
  // and 2, ignoring case, so wp3 follows; {wp2} leaves 1 free; a duplicate wp1 counts once.
  const Case cases[] = {
      {{}, "wp1"},
      {{"wp1", "WP2", "wp10"}, "wp3"},
      {{"wp1", "wp2", "wp4"}, "wp3"},
      {{"wp2"}, "wp1"},
      {{"wp1", "wp1", "wp2"}, "wp3"},
      {{"wp 1", "wp+2", "wp-3", "wp3x", "wp", "w"}, "wp3"},
      {{"wp1", "wp99999999999"}, "wp2"},  // past 32 bits: not a number
  };
  // The sixth case gives wp3, so 'wp 1' and 'wp+2' are read as 1 and 2, while 'wp-3', 'wp3x', 'wp'
  // and 'w' take no number.
  for (const Case& c : cases) {
    // A fresh manager for each case keeps names from earlier cases out of the count.
    Owned<CWaypointManager> m(MakeManager());
    CWaypointDatabase* d = m->CreateDatabase(S("x").get(), 0, false);
    const WptPos3 at{0, 0, 0};
    int32_t status = 0;
    for (const std::string& name : c.present)
      d->CreateWaypoint(&at, nullptr)->SetName(S(name).get(), &status);
    EXPECT_EQ(T(d->CreateWaypoint(&at, nullptr)->GetName()), c.next) << c.present.size();
  }
}

TEST_F(WaypointRecord, ANewPrefixNamesNewWaypoints) {
  // wp1 does not start with Pt, so numbering under the new prefix begins at 1.
  Waypoint(0, 0);  // wp1
  SetWaypointNamePrefix(S("Pt").get());
  EXPECT_EQ(T(Waypoint(0, 0)->GetName()), "Pt1");
  EXPECT_EQ(T(Waypoint(0, 0)->GetName()), "Pt2");
  SetWaypointNamePrefix(GetWaypointNamePrefix());  // its own string: nothing happens
  EXPECT_EQ(T(GetWaypointNamePrefix()), "Pt");
}

TEST_F(WaypointRecord, NamesAndSubnamesHoldAtMost255Bytes) {
  CWaypoint* w = Waypoint(0, 0, "keep");
  int32_t status = -1;
  w->SetName(S(std::string(255, 'n')).get(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(w->GetName()->length, 255);
  // One byte over the limit is refused with 0xA0028, and the 255-byte name stays.
  w->SetName(S(std::string(256, 'm')).get(), &status);
  EXPECT_EQ(status, 0xA0028);
  EXPECT_EQ(T(w->GetName()), std::string(255, 'n'));
  w->SetSubname(S(std::string(256, 's')).get(), &status);
  EXPECT_EQ(status, 0xA0028);
  EXPECT_EQ(w->GetSubname()->length, 0);
  // Comments have no such limit: 5000 bytes are stored.
  w->SetComment(S(std::string(5000, 'c')).get(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(w->GetComment()->length, 5000);
}

TEST_F(WaypointRecord, LongitudeIsNormalisedIntoMinusPiToPi) {
  const double pi = std::numbers::pi;
  // The range is half-open: pi maps to -pi, 3pi/2 loses 2pi to become -pi/2, 5pi loses 6pi to
  // become -pi, and -3pi/2 gains 2pi to become pi/2.
  const std::pair<double, double> cases[] = {
      {3 * pi / 2, -pi / 2}, {pi, -pi}, {-pi, -pi}, {5 * pi, -pi}, {-3 * pi / 2, pi / 2}, {0.25, 0.25},
  };
  CWaypoint* w = Waypoint(0, 0);
  for (auto [in, out] : cases) {
    int32_t status = -1;
    w->SetLongitude(in, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(w->GetLongitude(), out, 1e-12) << in;
    EXPECT_LT(w->GetLongitude(), pi);
  }
  const WptPos3 created{0, 3 * pi / 2, 0};
  // CreateWaypoint normalises its position the same way.
  EXPECT_NEAR(db->CreateWaypoint(&created, nullptr)->GetLongitude(), -pi / 2, 1e-12);
  // Far out the result is still in range, so that it stays put when set again.
  for (const double far : {-7.9594118158071525e+242, 1e300, 4.5e15, -1e17}) {
    int32_t status = -1;
    w->SetLongitude(far, &status);
    const double once = w->GetLongitude();
    EXPECT_TRUE(once >= -pi && once < pi) << far << " gave " << once;
    w->SetLongitude(once, &status);
    EXPECT_EQ(w->GetLongitude(), once) << far;
  }
}

TEST_F(WaypointRecord, EveryChangeMarksTheDatabaseAndEqualValuesDoNot) {
  CWaypoint* w = Waypoint(10, 20, "same");
  CWaypointLink* link = nullptr;
  int32_t status = 0;
  link = w->AddLink(S("a").get(), S("b").get(), &status);
  // Each setter writes the value the waypoint already has: a nullptr subname matches the empty
  // subname, a nullptr type the default type, and a nullptr link A the unset link, so none of them
  // may mark the database.
  const std::vector<std::pair<const char*, std::function<void(int32_t*)>>> setters = {
      {"name", [&](int32_t* s) { w->SetName(S("same").get(), s); }},
      {"latitude", [&](int32_t* s) { w->SetLatitude(10 * kDeg, s); }},
      {"height", [&](int32_t* s) { w->SetHeight(0.0, s); }},
      {"value1", [&](int32_t* s) { w->SetValue1(0.0f, s); }},
      {"value2", [&](int32_t* s) { w->SetValue2(-1.0f, s); }},
      {"value3", [&](int32_t* s) { w->SetValue3(0, s); }},
      {"label", [&](int32_t* s) { w->SetLabelPosition(5, s); }},
      {"proximity", [&](int32_t* s) { w->SetProximityDistance(0.0f, s); }},
      {"subname", [&](int32_t* s) { w->SetSubname(nullptr, s); }},
      {"comment", [&](int32_t* s) { w->SetComment(S("").get(), s); }},
      {"type", [&](int32_t* s) { w->SetType(nullptr, s); }},
      {"linkA", [&](int32_t* s) { w->SetLinkA(nullptr, s); }},
  };
  for (const auto& [what, set] : setters) {
    // Cleared before each setter so that each check sees only its own setter.
    MarkSaved(db);
    set(&status);
    EXPECT_EQ(status, 0) << what;
    EXPECT_FALSE(db->IsChanged()) << what;
  }
  MarkSaved(db);
  // Setting link B from unset to link is a real change and marks the database.
  w->SetLinkB(link, &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(db->IsChanged());
  EXPECT_EQ(w->GetLinkB(), link);
}

TEST_F(WaypointRecord, AReadOnlyDatabaseRefusesEverySetterEvenForEqualValues) {
  CWaypoint* w = Waypoint(10, 20, "fixed");
  int32_t status = 0;
  CWaypointLink* link = w->AddLink(S("a").get(), S("b").get(), &status);
  CWaypointType* type = Type();
  CWaypointGroup* group = db->CreateGroup();
  CWaypointRoute* route = db->CreateRoute();
  CRoutePoint* point = route->AppendWaypoint(w, 50.0f, &status);
  // Read-only is set only after the link, type, group, route and point the setters act on have
  // been built.
  db->SetReadOnly(true);
  MarkSaved(db);
  const WptPos3 here = *w->GetPosition();
  const WptPos2 here2{here.latitude, here.longitude};
  const std::vector<std::pair<const char*, std::function<void(int32_t*)>>> setters = {
      {"name", [&](int32_t* s) { w->SetName(S("fixed").get(), s); }},
      {"created", [&](int32_t* s) { w->SetCreated(w->GetCreated(), s); }},
      {"latitude", [&](int32_t* s) { w->SetLatitude(here.latitude, s); }},
      {"longitude", [&](int32_t* s) { w->SetLongitude(1.0, s); }},
      {"height", [&](int32_t* s) { w->SetHeight(0.0, s); }},
      {"position3", [&](int32_t* s) { w->SetPosition(&here, s); }},
      {"position2", [&](int32_t* s) { w->SetPosition(&here2, s); }},
      {"value1", [&](int32_t* s) { w->SetValue1(0.0f, s); }},
      {"value2", [&](int32_t* s) { w->SetValue2(-1.0f, s); }},
      {"value3", [&](int32_t* s) { w->SetValue3(0, s); }},
      {"label", [&](int32_t* s) { w->SetLabelPosition(5, s); }},
      {"proximity", [&](int32_t* s) { w->SetProximityDistance(0.0f, s); }},
      {"subname", [&](int32_t* s) { w->SetSubname(nullptr, s); }},
      {"comment", [&](int32_t* s) { w->SetComment(nullptr, s); }},
      {"type", [&](int32_t* s) { w->SetType(nullptr, s); }},
      {"linkA", [&](int32_t* s) { w->SetLinkA(link, s); }},
      {"linkB", [&](int32_t* s) { w->SetLinkB(nullptr, s); }},
      {"add link", [&](int32_t* s) { EXPECT_EQ(w->AddLink(nullptr, nullptr, s), nullptr); }},
      {"delete link", [&](int32_t* s) { w->DeleteLink(0, s); }},
      {"delete waypoint", [&](int32_t* s) { w->Delete(s); }},
      {"assign", [&](int32_t* s) { w->Assign(w, true, s); }},
      {"type colour", [&](int32_t* s) { type->SetNameColour(type->GetNameColour(), s); }},
      {"type font", [&](int32_t* s) { type->SetNameFontSize(10, s); }},
      {"type style", [&](int32_t* s) { type->SetSubnameFontStyle(0, s); }},
      {"type images", [&](int32_t* s) { type->SetImages(icon.get(), overlay.get(), 0, 1, 1, s); }},
      {"group add", [&](int32_t* s) { group->AddWaypoint(w, s); }},
      {"group remove all", [&](int32_t* s) { group->RemoveAllWaypoints(s); }},
      {"group delete", [&](int32_t* s) { group->Delete(s); }},
      {"route append", [&](int32_t* s) { EXPECT_EQ(route->AppendPoint(&here, 1.0f, s), nullptr); }},
      {"route delete point", [&](int32_t* s) { route->DeletePointAt(0, s); }},
      {"point radius", [&](int32_t* s) { point->SetRadius(50.0f, s); }},
      {"point name", [&](int32_t* s) { point->SetName(nullptr, s); }},
      {"point waypoint", [&](int32_t* s) { point->SetWaypoint(nullptr, s); }},
      {"database clear", [&](int32_t* s) { db->Clear(s); }},
  };
  for (const auto& [what, set] : setters) {
    // Reset to 0 so that each setter has to write 0xA0000 itself.
    status = 0;
    set(&status);
    EXPECT_EQ(status, 0xA0000) << what;
  }
  // Despite the delete and clear calls, nothing was removed or marked.
  EXPECT_FALSE(db->IsChanged());
  EXPECT_EQ(w->GetLinkCount(), 1);
  EXPECT_EQ(route->GetPointCount(), 1);
  EXPECT_EQ(db->GetWaypointCount(), 1);
  // Creating still works in a read-only database.
  EXPECT_NE(db->CreateGroup(), nullptr);
}

TEST_F(WaypointRecord, BuiltInObjectsAreReadOnly) {
  int32_t status = 0;
  manager->GetDefaultType()->SetName(S("x").get(), &status);
  EXPECT_EQ(status, 0xA0000);
  // Adding to the ungrouped group by hand is refused too.
  manager->GetUngroupedGroup()->AddWaypoint(Waypoint(0, 0), &status);
  EXPECT_EQ(status, 0xA0000);
  EXPECT_FALSE(manager->GetDefaultType()->IsExportable());
  CWaypointRoute* temp = manager->CreateTempRoute();
  EXPECT_TRUE(temp->IsTemporary());
  // A temporary route is not read-only: it can be renamed and deleted.
  EXPECT_FALSE(temp->IsReadOnly());
  temp->SetName(S("scratch").get(), &status);
  EXPECT_EQ(status, 0);
  temp->Delete(&status);
  EXPECT_EQ(status, 0);
}

TEST_F(WaypointRecord, TimeStampsAreClampedAndRoundedToSeconds) {
  CWaypoint* w = Waypoint(0, 0);
  // These are day counts: values below 36526 clamp to it, and 86236.26961805555 is 36526 plus
  // 4294967295 seconds, which is 2^32 - 1. Fractions round to the nearest second, so 1.4 s gives 1
  // s and 1.5 s gives 2 s; 45000.25 is a whole number of seconds and stays.
  const std::pair<double, double> cases[] = {
      {30000.0, 36526.0},            // before 2000: the epoch
      {90000.0, 86236.26961805555},  // past the last second that fits
      {36526.0 + 1.4 / 86400, 36526.0 + 1.0 / 86400},
      {36526.0 + 1.5 / 86400, 36526.0 + 2.0 / 86400},
      {45000.25, 45000.25},
  };
  for (auto [in, out] : cases) {
    int32_t status = -1;
    w->SetCreated(in, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(w->GetCreated(), out, 1e-9) << in;
  }
}

TEST_F(WaypointRecord, LinksKeepOrderAndTheirMarks) {
  CWaypoint* w = Waypoint(0, 0);
  int32_t status = -1;
  CWaypointLink* a = w->AddLink(S("a1").get(), S("a2").get(), &status);
  CWaypointLink* c = w->AddLink(S("c1").get(), nullptr, &status);
  // Inserting at 1 puts b between a and c.
  CWaypointLink* b = w->InsertLink(1, S("b1").get(), S("b2").get(), &status);
  ASSERT_EQ(w->GetLinkCount(), 3);
  EXPECT_EQ(w->GetLink(0), a);
  EXPECT_EQ(w->GetLink(1), b);
  EXPECT_EQ(w->GetLink(2), c);
  // A null second text reads back as an empty string.
  EXPECT_EQ(T(c->text2), "");
  w->SetLinkA(b, &status);
  w->SetLinkB(c, &status);
  // Deleting b, which is link A, clears link A; link B still points at c, now at index 1.
  w->DeleteLink(b, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(w->GetLinkA(), nullptr);
  EXPECT_EQ(w->GetLinkB(), c);
  // A link of another waypoint could not be stored as an index of this one.
  CWaypoint* other = Waypoint(1, 1);
  CWaypointLink* foreign = other->AddLink(nullptr, nullptr, &status);
  w->SetLinkA(foreign, &status);
  EXPECT_EQ(status, 0x1);
  EXPECT_EQ(w->GetLinkA(), nullptr);
  w->DeleteLink(foreign, &status);
  EXPECT_EQ(status, 0x1);
  // The links are now a and c; two deletions at index 0 remove both, and removing c clears link B.
  w->DeleteLink(0, &status);
  w->DeleteLink(0, &status);
  EXPECT_EQ(w->GetLinkCount(), 0);
  EXPECT_EQ(w->GetLinkB(), nullptr);
}

TEST_F(WaypointRecord, AWaypointHoldsAtMost255Links) {
  CWaypoint* w = Waypoint(0, 0);
  int32_t status = 0;
  for (int i = 0; i < 255; ++i) ASSERT_NE(w->AddLink(nullptr, nullptr, &status), nullptr);
  MarkSaved(db);
  // The 256th link is refused with 0xA000B, and the database stays unmarked because nothing was
  // added.
  EXPECT_EQ(w->InsertLink(0, S("one").get(), S("more").get(), &status), nullptr);
  EXPECT_EQ(status, 0xA000B);
  EXPECT_EQ(w->GetLinkCount(), 255);
  EXPECT_FALSE(db->IsChanged());
}

TEST_F(WaypointRecord, ValuesTheFileCannotHoldAreRefused) {
  CWaypoint* w = Waypoint(0, 0);
  int32_t status = 0;
  const std::vector<std::pair<const char*, std::function<void(int32_t*)>>> setters = {
      {"negative value1", [&](int32_t* s) { w->SetValue1(-0.5f, s); }},
      {"nan value1", [&](int32_t* s) { w->SetValue1(std::nanf(""), s); }},
      {"negative proximity", [&](int32_t* s) { w->SetProximityDistance(-1.0f, s); }},
      {"label 9", [&](int32_t* s) { w->SetLabelPosition(9, s); }},
      {"label -1", [&](int32_t* s) { w->SetLabelPosition(-1, s); }},
      {"value2 -3", [&](int32_t* s) { w->SetValue2(-3.0f, s); }},
      {"value2 -0.5", [&](int32_t* s) { w->SetValue2(-0.5f, s); }},
      {"nan value2", [&](int32_t* s) { w->SetValue2(std::nanf(""), s); }},
      {"infinite value2", [&](int32_t* s) { w->SetValue2(INFINITY, s); }},
  };
  // Each is refused with 0x1 and nothing is stored.
  for (const auto& [what, set] : setters) {
    set(&status);
    EXPECT_EQ(status, 0x1) << what;
  }
  EXPECT_EQ(w->GetValue1(), 0.0f);
  EXPECT_EQ(w->GetLabelPosition(), 5);
  // Label position 8 is accepted, where 9 and -1 were not.
  w->SetLabelPosition(8, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(w->GetValue2(), -1.0f);
  // value2 takes 0 and -1, where -3, -0.5, NaN and infinity were refused.
  w->SetValue2(0.0f, &status);
  EXPECT_EQ(status, 0);
  w->SetValue2(-1.0f, &status);  // "not set" again
  EXPECT_EQ(status, 0);
}

TEST_F(WaypointRecord, AssignCopiesFieldsAndLinks) {
  CWaypoint* source = Waypoint(1, 2, "source");
  int32_t status = 0;
  source->SetSubname(S("sub").get(), &status);
  source->SetValue3(7, &status);
  source->AddLink(S("x").get(), S("y").get(), &status);
  source->SetLinkA(source->AddLink(S("p").get(), S("q").get(), &status), &status);
  CWaypoint* target = Waypoint(3, 4, "target");
  target->Assign(source, false, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(T(target->GetName()), "source");
  EXPECT_EQ(T(target->GetSubname()), "sub");
  EXPECT_EQ(target->GetValue3(), 7);
  EXPECT_DOUBLE_EQ(target->GetLatitude(), 1 * kDeg);
  ASSERT_EQ(target->GetLinkCount(), 2);
  // Links are copied as new objects, and link A points at the target's own link at the same index,
  // 1.
  EXPECT_EQ(target->GetLinkA(), target->GetLink(1));
  EXPECT_NE(target->GetLink(1), source->GetLink(1));
  // A group compiles as the source but is refused with 0x1.
  target->Assign(db->CreateGroup(), false, &status);
  EXPECT_EQ(status, 0x1);
}

}  // namespace
}  // namespace wptest
