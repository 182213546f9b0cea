// Generated names, which the store keeps an index of numbers for, against a
// plain scan of every current name: the index itself over random adds,
// removes and renames, and the store over random sequences of creates,
// renames, copies, deletes, prefix and language changes and reloads.
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "file_fixture.h"
#include "waypoints/generated_names.h"

namespace wptest {
namespace {

// prefix + the least n > 0 that no name carries after the prefix.
std::string ScannedName(std::string_view prefix, const std::vector<std::string>& names) {
  // Each name counts at most once, and only when NumberAfterPrefix gives a number above zero, so
  // "wp-2", "wp2x" and "wp0" take nothing from the count. For {"wp1", "wp2", "wp4"} the set holds
  // 1, 2 and 4, and the walk from 1 stops at the gap 3, giving "wp3".
  std::set<int64_t> used;
  for (const std::string& name : names) {
    if (const int32_t n = vm::NumberAfterPrefix(name, prefix); n > 0) used.insert(n);
  }
  // The walk ends after at most names.size() + 1 tries, since each name adds at most one number to
  // the set.
  int64_t next = 1;
  while (used.count(next) != 0) ++next;
  return std::string(prefix) + std::to_string(next);
}

// Reads a list item back as the std::string it points at; list_ holds only such pointers.
std::string_view NameOfString(const void* item) { return *static_cast<const std::string*>(item); }

// A collection of names as its owner keeps it, telling the index of every
// change.
class NamedItems {
public:
  // list_ and index_ refer to the strings owned by names_, so a collection is built in place and
  // never copied.
  NamedItems() = default;
  NamedItems(const NamedItems&) = delete;
  NamedItems& operator=(const NamedItems&) = delete;

  // The string goes onto the heap first, so the pointer appended to list_ stays valid however
  // often names_ grows.
  void Add(std::string name) {
    names_.push_back(std::make_unique<std::string>(std::move(name)));
    list_.Append(names_.back().get());
    index_.Add(*names_.back());
  }
  // The list and the index are told before erase frees the string that both of them still refer
  // to.
  void Remove(size_t i) {
    list_.Remove(names_[i].get());
    index_.Remove(*names_[i]);
    names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // The index learns of the change while the old name is still stored, so it sees both the old and
  // the new name.
  void Rename(size_t i, std::string name) {
    index_.Rename(*names_[i], name);
    *names_[i] = std::move(name);
  }
  // Along with the prefix, the index gets the current list and the function that reads a name from
  // each item.
  std::string Next(std::string_view prefix) { return index_.Next(prefix, list_, NameOfString); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& n : names_) names.push_back(*n);
    return names;
  }
  size_t size() const { return names_.size(); }
  // Exposed so the random test can call Forget on the index directly.
  vm::NameNumbers& index() { return index_; }

private:
  // unique_ptr keeps each string at one address for its whole life, which the raw pointers in
  // list_ depend on.
  std::vector<std::unique_ptr<std::string>> names_;
  vm::CPointerList list_;
  vm::NameNumbers index_;
};

TEST(NameNumbers, NextIsTheFirstGapAfterThePrefixIgnoringCase) {
  struct Case {
    const char* prefix;
    std::vector<std::string> names;
    const char* next;
  };
  // Case is ignored and blanks before the number still count, so "WP1", "Wp 2", "wp3" and "wp5"
  // take 1, 2, 3 and 5 and leave "wp4". With an empty prefix " 2" counts but "x4" does not, and
  // "Group  3" counts for "Group ". Numbers past the int32 range leave the gap at 2.
  const Case cases[] = {
      {"wp", {}, "wp1"},
      {"wp", {"wp2", "wp3"}, "wp1"},
      {"wp", {"WP1", "Wp 2", "wp+3", "wp3", "wp5"}, "wp4"},
      {"wp", {"wp1", "wp-2", "wp2x", "wp 0", "wp", "w1", "wpwp2"}, "wp2"},
      {"wp", {"wp1", "wp2147483647", "wp2147483648", "wp99999999999"}, "wp2"},
      {"", {"1", " 2", "3", "x4"}, "4"},
      {"Group ", {"group 1", "GROUP 2", "Group  3", "Groep 4"}, "Group 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    NamedItems items;
    for (const std::string& name : c.names) items.Add(name);
    EXPECT_EQ(items.Next(c.prefix), c.next);
    // The same expectation also checks ScannedName, which the random tests below use as their
    // reference.
    EXPECT_EQ(ScannedName(c.prefix, items.Names()), c.next);
  }
  // The index, once built, follows each change.
  NamedItems items;
  // The first Next runs on an empty collection, so the adds that follow must reach an index that
  // already exists.
  EXPECT_EQ(items.Next("wp"), "wp1");
  for (const char* name : {"wp1", "wp2", "wp4"}) items.Add(name);
  EXPECT_EQ(items.Next("wp"), "wp3");
  // wp1 becomes WP3, so the taken numbers are {2, 3, 4} and the first gap falls back to 1.
  items.Rename(0, "WP3");
  EXPECT_EQ(items.Next("wp"), "wp1");
  items.Rename(0, "wp1");
  items.Add("wp3");
  EXPECT_EQ(items.Next("wp"), "wp5");
  // The order is now wp1, wp2, wp4, wp3, so position 1 is wp2.
  items.Remove(1);  // wp2
  EXPECT_EQ(items.Next("wp"), "wp2");
  // The result carries the prefix as the caller spelt it, even though the stored names are in
  // lower case.
  EXPECT_EQ(items.Next("WP"), "WP2");
}

// Random adds, removes, renames, prefix changes and forgetting, each
// followed by a name that must be the plain scan's.
TEST(NameNumbers, FollowTheScanThroughRandomChanges) {
  // "wp" appears three times so that most random names count for the default prefix.
  static const char* const kPrefixes[] = {"wp", "wp", "wp", "WP", "Route ", ""};
  for (const uint32_t seed : {11u, 12u, 13u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    // n must be at least 1; the remove and rename branches check for a non-empty collection before
    // they pick.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    auto someName = [&] {
      const std::string number = std::to_string(1 + pick(40));
      const std::string prefix = kPrefixes[pick(std::size(kPrefixes))];
      // One name in ten has an "x" before its number, so it counts for no prefix.
      return pick(10) == 0 ? prefix + "x" + number : prefix + number;
    };
    NamedItems items;
    std::string prefix = "wp";
    for (int step = 0; step < 10000; ++step) {
      // The draws are 20 generated adds, 15 other adds, 35 removes, 25 renames, 3 prefix changes
      // and 2 forgets in 100. With an empty collection, a remove or rename draw falls through to a
      // prefix change.
      const size_t action = pick(100);
      if (action < 20) {
        items.Add(items.Next(prefix));  // a generated name, the common case
      } else if (action < 35) {
        items.Add(someName());
      } else if (action < 70 && items.size() > 0) {
        items.Remove(pick(items.size()));
      } else if (action < 95 && items.size() > 0) {
        items.Rename(pick(items.size()), someName());
      } else if (action < 98) {
        prefix = kPrefixes[pick(std::size(kPrefixes))];
      } else {
        // After Forget, the next Next must still agree with the scan.
        items.index().Forget();
      }
      // Every step is checked, including the steps that only change the prefix.
      ASSERT_EQ(items.Next(prefix), ScannedName(prefix, items.Names())) << step;
    }
  }
}

template <class Count, class NameAt>
std::vector<std::string> NamesOf(Count count, NameAt nameAt) {
  std::vector<std::string> names;
  // count is called on each pass rather than once. T converts each name the store returns.
  for (int32_t i = 0; i < count(); ++i) names.push_back(T(nameAt(i)));
  return names;
}

class GeneratedNames : public FileTest {
protected:
  // count must be at least 1; each caller checks its object count before picking.
  int32_t Pick(int32_t count) { return std::uniform_int_distribution<int32_t>(0, count - 1)(random); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(random); }

  // Names that count for some prefix and names that do not: other case,
  // blanks and a sign before the number, trailing letters, 0, the largest
  // number, other prefixes, nothing.
  std::string SomeName() {
    // Eight entries, matching Pick(8) below.
    static const char* const kPrefixes[] = {"wp", "WP", "Point ", "Group ", "groep ", "Route ", "", "Type "};
    const std::string prefix = kPrefixes[Pick(8)];
    const std::string n = std::to_string(1 + Pick(24));
    // Cases 7 and 8 both fall to the default, so two draws in nine give a plain prefix and number.
    switch (Pick(9)) {
      case 0:
        return prefix + " " + n;
      case 1:
        return prefix + "+" + n;
      case 2:
        return prefix + "-" + n;
      case 3:
        return prefix + n + "x";
      case 4:
        return prefix + "0";
      case 5:
        return prefix + "2147483647";
      case 6:
        return "";
      default:
        return prefix + n;
    }
  }

  std::vector<std::string> WaypointNames() const {
    return NamesOf([&] { return db->GetWaypointCount(); },
                   [&](int32_t i) { return db->GetWaypoint(i)->GetName(); });
  }
  std::vector<std::string> GroupNames() const {
    return NamesOf([&] { return db->GetGroupCount(); },
                   [&](int32_t i) { return db->GetGroup(i)->GetName(); });
  }
  std::vector<std::string> RouteNames() const {
    return NamesOf([&] { return db->GetRouteCount(); },
                   [&](int32_t i) { return db->GetRoute(i)->GetName(); });
  }
  std::vector<std::string> TypeNames() const {
    return NamesOf([&] { return db->GetTypeCount(); }, [&](int32_t i) { return db->GetType(i)->GetName(); });
  }
  // GetOwnName is the point's own name, not the name of a waypoint attached to it, so it is the
  // name the route numbers.
  static std::vector<std::string> PointNames(const CWaypointRoute* route) {
    return NamesOf([&] { return route->GetPointCount(); },
                   [&](int32_t i) { return route->GetPoint(i)->GetOwnName(); });
  }

  // One random step; a step that makes an object checks its name.
  void Step() {
    int32_t status = 0;
    // The prefixes are read again on every step, since earlier steps change the waypoint prefix
    // and the language.
    const std::string waypointPrefix = T(GetWaypointNamePrefix());
    const std::string groupPrefix = GetCurrentLanguage() == kLangDutch    ? "Groep "
                                    : GetCurrentLanguage() == kLangGerman ? "Gruppe "
                                                                          : "Group ";
    const std::string typePrefix = GetCurrentLanguage() == kLangGerman ? "Typ " : "Type ";
    // The counts are taken once; each branch that picks checks its count first, so Pick never gets
    // zero.
    const int32_t waypoints = db->GetWaypointCount();
    const int32_t groups = db->GetGroupCount();
    const int32_t routes = db->GetRouteCount();
    const int action = Pick(100);
    if (action < 25) {
      // The expectation is computed before the create, because the new waypoint's own name would
      // otherwise be part of the scan.
      const std::string expected = ScannedName(waypointPrefix, WaypointNames());
      const WptPos3 at{0.1, 0.2, 0.0};
      ASSERT_EQ(T(db->CreateWaypoint(&at, nullptr)->GetName()), expected);
    } else if (action < 42 && waypoints > 0) {
      db->GetWaypoint(Pick(waypoints))->SetName(S(SomeName()).get(), &status);
    } else if (action < 50 && waypoints > 0) {
      db->GetWaypoint(Pick(waypoints))->Delete(&status);
    } else if (action < 53 && waypoints > 1) {
      // The two picks may be the same waypoint; either way, later generated names must still match
      // the scan.
      db->GetWaypoint(Pick(waypoints))->Assign(db->GetWaypoint(Pick(waypoints)), false, &status);
    } else if (action < 56 && waypoints > 0) {
      ASSERT_NE(db->CreateWaypointFromWaypoint(db->GetWaypoint(Pick(waypoints))), nullptr);
    } else if (action < 62) {
      const std::string expected = ScannedName(groupPrefix, GroupNames());
      ASSERT_EQ(T(db->CreateGroup()->GetName()), expected);
    } else if (action < 66 && groups > 0) {
      db->GetGroup(Pick(groups))->SetName(S(SomeName()).get(), &status);
    } else if (action < 68 && groups > 0) {
      db->GetGroup(Pick(groups))->Delete(&status);
    } else if (action < 70) {
      // Route names use "Route " in every language.
      const std::string expected = ScannedName("Route ", RouteNames());
      ASSERT_EQ(T(db->CreateRoute()->GetName()), expected);
    } else if (action < 71 && routes > 0) {
      db->GetRoute(Pick(routes))->SetName(S(SomeName()).get(), &status);
    } else if (action < 80 && routes > 0) {
      CWaypointRoute* route = db->GetRoute(Pick(routes));
      // Point names are plain numbers with no prefix, counted within that one route.
      const std::string expected = ScannedName("", PointNames(route));
      const WptPos3 at{0.3, 0.4, 0.0};
      // The position runs from 0 to GetPointCount(), so an insert can also go at the end.
      CRoutePoint* point = route->InsertPoint(Pick(route->GetPointCount() + 1), &at, 5.0f, &status);
      ASSERT_EQ(status, 0);
      ASSERT_EQ(T(point->GetOwnName()), expected);
    } else if (action < 85 && routes > 0) {
      CWaypointRoute* route = db->GetRoute(Pick(routes));
      if (route->GetPointCount() > 0)
        route->GetPoint(Pick(route->GetPointCount()))->SetName(S(SomeName()).get(), &status);
    } else if (action < 88 && routes > 0) {
      CWaypointRoute* route = db->GetRoute(Pick(routes));
      if (route->GetPointCount() > 0) route->DeletePointAt(Pick(route->GetPointCount()), &status);
    } else if (action < 89 && routes > 1) {
      db->GetRoute(Pick(routes))->Assign(db->GetRoute(Pick(routes)), false, &status);
    } else if (action < 91) {
      const std::string expected = ScannedName(typePrefix, TypeNames());
      ASSERT_EQ(T(Type()->GetName()), expected);
    } else if (action < 94) {
      static const char* const kPrefixes[] = {"wp", "WP", "Point ", ""};
      SetWaypointNamePrefix(S(kPrefixes[Pick(4)]).get());
    } else if (action < 96) {
      static const int32_t kLanguages[] = {kLangEnglish, kLangDutch, kLangGerman};
      SetCurrentLanguage(kLanguages[Pick(3)]);
    } else if (action < 97) {
      // A database read from its file: the names it starts with are its own.
      db = Open(Saved(db), &status);
      ASSERT_EQ(status, 0);
      ASSERT_NE(db, nullptr);
    }
    // Branches that never set status leave it at 0.
    ASSERT_EQ(status, 0);
  }

  std::mt19937 random;
};

TEST_F(GeneratedNames, AreThoseOfAScanOverEveryNameThroughAnySequenceOfChanges) {
  for (const uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    random.seed(seed);
    for (int step = 0; step < 3000; ++step) {
      Step();
      // A failed ASSERT ends only Step, so the loop stops here instead of running on a broken
      // store.
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace wptest
