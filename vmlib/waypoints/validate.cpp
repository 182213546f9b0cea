// ValidateWaypointDB: the store's self-test. A database with fixed contents
// is saved, loaded into a second manager and compared field by field.
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>

#include "vmlib/files.h"
#include "vmlib/waypoints.h"
#include "waypoints/store.h"
#include "waypoints/store_compare.h"

namespace vm {
namespace {

// Converts degrees to radians; the rows below give latitude and longitude this way
// (WaypointImpl::SetLatitude takes radians), while height stays in metres.
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr int32_t kLinkCount = 12;  // added before and again after the groups
constexpr int32_t kText1Length = 56;
constexpr int32_t kText2Length = 259;  // beyond the string8 limit on purpose

// Lets std::unique_ptr release library objects through ObjectDelete rather than delete; Owned<T>
// holds the managers and bitmaps.
struct ObjectDeleter {
  void operator()(CObject* o) const { ObjectDelete(o); }
};
template <class T>
using Owned = std::unique_ptr<T, ObjectDeleter>;

struct StrDeleter {
  void operator()(Str* s) const { StrDelete(s); }
};
using Text = std::unique_ptr<Str, StrDeleter>;
// The returned Text owns the Str, so MakeText(...).get() stays valid only until the end of the
// full expression it appears in, which is enough for the calls it is passed to here.
Text MakeText(std::string_view s) { return Text(StrNew(s)); }

// The settings of one test waypoint; type indexes the types array built in Fill, whose entry 0
// stays null.
struct WaypointRow {
  const char* name;
  int32_t labelPosition;
  int32_t type;  // 0 default, 1 T1, 2 T2
  float value1, value2, proximity;
  int32_t value3;
  WptPos3 position;
};

// Row 0 keeps empty and zero values and later joins no group; row 3 is the waypoint that gets
// links, a second group and route points.
const WaypointRow kWaypoints[] = {
    {"", 5, 0, 0.0f, 0.0f, 0.0f, 0, {0.0, 0.0, 0.0}},
    {"0000000000111111111122222222223333333333444444444455555555556666666666777777777788888888889999999999",
     4,
     1,
     54.67f,
     25.0f,
     37.5f,
     25000,
     {51 * kDeg, 6 * kDeg, 180000.0}},
    {"Wpt 01", 0, 1, 343567.5625f, 3.0f, 4.0f, 5000000, {1.0, 2.0, 3.0}},
    {"Waaipunt", 7, 2, 0.003f, 123.0f, 123.0f, 123, {45 * kDeg, 123 * kDeg, 0.0}},
};

// One run of the self-test; every step writes the shared status pointer, and each method returns
// false as soon as that status is non-zero or an object could not be made.
class SelfTest {
public:
  // Status starts at zero, so a run that returns false with status still zero means the loaded
  // contents differed from the saved ones.
  explicit SelfTest(ErrorStatus status) : status_(status) { *status_ = 0; }

  // The bitmaps are members rather than locals so they outlive both managers and every type made
  // from them. EndLoading runs even when OpenDatabase failed, and status is checked only
  // afterwards so loading is always ended. The file is deleted only after the comparison passed.
  bool Run(const Str* path) {
    icon_.reset(Bmp32Create(32, 32, false));
    overlay_.reset(Bmp32Create(8, 8, false));
    if (!Made(icon_.get()) || !Made(overlay_.get())) return false;
    Owned<CWaypointManager> first(MakeManager());
    if (!Made(first.get())) return false;
    CWaypointDatabase* db = first->CreateDatabase(MakeText("Test").get(), 0x01020304, true);
    if (!Made(db) || !Fill(db)) return false;
    db->SaveAs(path, status_);
    if (*status_ != 0) return false;

    Owned<CWaypointManager> second(MakeManager());
    if (!Made(second.get())) return false;
    second->BeginLoading(1, nullptr);
    second->OpenDatabase(path, 0, status_);
    second->EndLoading();
    if (*status_ != 0) return false;
    if (!SameStoreContents(first.get(), second.get())) return false;
    return FileDelete(path, status_);
  }

private:
  // Both managers get the same arguments, so their built-in defaults agree when the contents are
  // compared.
  CWaypointManager* MakeManager() {
    return WaypointManagerCreate(icon_.get(), overlay_.get(), 0, 16.0f, 16.0f, MakeText("Tahoma").get(), 10,
                                 kWptFontBold, 0xFF000000u, 8, 0, 0xFF000000u, 5);
  }

  // A null object means memory ran out.
  bool Made(const void* object) {
    // The same code ValidateWaypointDB reports for std::bad_alloc.
    if (object == nullptr) *status_ = 0x6;
    return object != nullptr;
  }
  bool Ok() const { return *status_ == 0; }

  // Works for any object with SetName, here groups and routes; a null object fails through Made.
  template <class T>
  bool Named(T* object, std::string_view name) {
    if (!Made(object)) return false;
    object->SetName(MakeText(name).get(), status_);
    return Ok();
  }

  // Each character is 32 plus six bits of the generator, so it lies in 32..95; for example a draw
  // of 0x1FF gives 0x7F after the shift, 63 after the mask, and character 95.
  std::string RandomText(int32_t length) {
    std::string text(static_cast<size_t>(length), ' ');
    for (char& c : text) c = static_cast<char>(32 + ((random_() >> 2) & 63));
    return text;
  }

  // Stops at the first failed AddLink and reports it through status.
  bool AddLinks(CWaypoint* w) {
    for (int32_t i = 0; i < kLinkCount && Ok(); ++i)
      w->AddLink(MakeText(RandomText(kText1Length)).get(), MakeText(RandomText(kText2Length)).get(), status_);
    return Ok();
  }

  // Builds two types, three groups, four waypoints and three routes, all through the public
  // setters so each value passes the same checks a user would meet.
  bool Fill(CWaypointDatabase* db) {
    CWaypointType* types[3] = {nullptr};
    types[1] =
        db->CreateType(icon_.get(), overlay_.get(), 1, 18.0f, 24.0f, 11, 7, 0xFF807060u, 9, 0, 0xFF123456u);
    types[2] =
        db->CreateType(icon_.get(), overlay_.get(), 0, 0.0f, 0.0f, 13, 4, 0xFF000000u, 9, 2, 0xFF000000u);
    if (!Made(types[1]) || !Made(types[2])) return false;
    // One group stays empty and one keeps an empty name, so both cases go through the file.
    CWaypointGroup* empty = db->CreateGroup();
    CWaypointGroup* unnamed = db->CreateGroup();
    CWaypointGroup* group = db->CreateGroup();
    if (!Named(empty, "Empty group") || !Named(unnamed, "") || !Named(group, "Group")) return false;

    CWaypoint* made[std::size(kWaypoints)] = {nullptr};
    for (size_t i = 0; i < std::size(kWaypoints); ++i) {
      const WaypointRow& row = kWaypoints[i];
      CWaypoint* w = db->CreateWaypoint(&row.position, types[row.type]);
      if (!Made(w)) return false;
      made[i] = w;
      // Each setter rewrites status on entry, so every later setter runs only while status is
      // still zero; otherwise an earlier failure would be overwritten and lost.
      w->SetValue1(row.value1, status_);
      if (Ok()) w->SetName(MakeText(row.name).get(), status_);
      if (Ok()) w->SetLabelPosition(row.labelPosition, status_);
      if (Ok()) w->SetValue2(row.value2, status_);
      if (Ok()) w->SetProximityDistance(row.proximity, status_);
      if (Ok()) w->SetValue3(row.value3, status_);
      if (!Ok()) return false;
    }
    // Starting at 1 keeps row 0 out of every ordinary group. Row 3 gets its first kLinkCount links
    // before it joins a group.
    for (size_t i = 1; i < std::size(kWaypoints); ++i) {
      if (i == 3 && !AddLinks(made[i])) return false;
      unnamed->AddWaypoint(made[i], status_);
      if (!Ok()) return false;
    }
    CWaypoint* waaipunt = made[3];
    // Row 3 ends in two groups and with two batches of links; links 5 and 6 come from the first
    // batch, and SetLinkA and SetLinkB accept them because they belong to this waypoint.
    group->AddWaypoint(waaipunt, status_);
    if (!Ok() || !AddLinks(waaipunt)) return false;
    waaipunt->SetLinkA(waaipunt->GetLink(5), status_);
    if (Ok()) waaipunt->SetLinkB(waaipunt->GetLink(6), status_);
    return Ok() && FillRoutes(db, waaipunt);
  }

  // The floats passed here are point radii. Route 66 attaches the same waypoint at both ends with
  // two free points between, so that waypoint has two route points attached; the other routes
  // cover no points and a single point.
  bool FillRoutes(CWaypointDatabase* db, CWaypoint* waaipunt) {
    CWaypointRoute* route66 = db->CreateRoute();
    if (!Named(route66, "Route 66")) return false;
    const WptPos3 a{1.0, 2.0, 3.0}, b{2.0, 1.0, 33.0}, origin{0.0, 0.0, 0.0};
    route66->AppendWaypoint(waaipunt, 66.0f, status_);
    if (Ok()) route66->AppendPoint(&a, 67.0f, status_);
    if (Ok()) route66->AppendPoint(&b, 68.0f, status_);
    if (Ok()) route66->AppendWaypoint(waaipunt, 26.0f, status_);
    if (!Ok()) return false;
    if (!Named(db->CreateRoute(), "Empty route")) return false;
    CWaypointRoute* route = db->CreateRoute();
    if (!Named(route, "Route")) return false;
    route->AppendPoint(&origin, 0.0f, status_);
    return Ok();
  }

  ErrorStatus status_;
  // Seeded anew each run, so the link texts differ between runs; the comparison still holds
  // because both managers see the same file.
  std::mt19937 random_{std::random_device{}()};
  Owned<CBmp32> icon_;
  Owned<CBmp32> overlay_;
};

}  // namespace
}  // namespace vm

// Exceptions from the run become status codes, so callers only see a result and a status.
VMLIB_EXPORT bool ValidateWaypointDB(const Str* path, ErrorStatus status) {
  try {
    return vm::SelfTest(status).Run(path);
  } catch (const std::bad_alloc&) {
    *status = 0x6;
  } catch (const CException&) {
    *status = 0x1;  // a duplicate GUID: the store is not sound
  }
  // Reached only after one of the exceptions above was caught.
  return false;
}
