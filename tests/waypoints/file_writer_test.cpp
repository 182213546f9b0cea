// The writer's bytes for a fixed database, saved and exported, and how it
// stops on a stream that fails.
#include <cfloat>
#include <limits>

#include "file_fixture.h"
#include "platform/guid.h"
#include "waypoints/file_writer.h"

namespace wptest {
namespace {

// GUIDs 1, 2, 3, ... in their first four bytes: the same database every run.
uint32_t g_nextGuid = 0;
void CountingGuid(GUID* out) {
  std::memset(out, 0, sizeof *out);
  const uint32_t n = ++g_nextGuid;
  std::memcpy(out, &n, sizeof n);
}

// FNV-1a over the bytes: a fixed digest to compare a writer's output with.
uint64_t Digest(const uint8_t* bytes, size_t size) {
  uint64_t h = 0xCBF29CE484222325u;
  for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001B3u;
  return h;
}

// A stream over memory that accepts limit bytes: the write that would go past
// them writes nothing and fails as a full disk does; every later call is
// counted.
class FillingStream : public CMemoryStream {
public:
  explicit FillingStream(int64_t limit) : limit_(limit) {}
  int32_t Write(const void* buffer, int32_t count, ErrorStatus err) override {
    if (failed_) ++callsAfterFailure;
    if (GetPosition() + count > limit_) {
      failed_ = true;
      *err = 0x20;
      return -1;
    }
    return CMemoryStream::Write(buffer, count, err);
  }
  int32_t callsAfterFailure = 0;

private:
  int64_t limit_;
  bool failed_ = false;
};

class WriterTest : public FileTest {
protected:
  void SetUp() override {
    FileTest::SetUp();
    g_nextGuid = 0;
    previousSource = vm::SetGuidSource(CountingGuid);
  }
  void TearDown() override {
    vm::SetGuidSource(previousSource);
    FileTest::TearDown();
  }

  // Types with and without colours, icons and overlays of several sizes;
  // waypoints with every optional field, none, the default type; links and
  // marked links; groups and routes with free and attached points. Every
  // time stamp fixed.
  void BuildDatabase() {
    int32_t st = 0;
    Owned<CBmp32> icon64(Pattern(64, 64, 1)), overlay(Pattern(16, 16, 2)), small(Pattern(3, 5, 3));
    t1 = db->CreateType(icon64.get(), overlay.get(), 1, 63.5f, -0.5f, 255, 7, 0x7F123456u, 1, 5, 0xFFFFFFFFu);
    t2 = db->CreateType(small.get(), nullptr, 0, 1.0f, 2.0f, 12, 2, 0xFF000000u, 0, 0, 1u);
    t1->SetName(S("anchorage").get(), &st);
    full = Waypoint(-33.5, 151.25, "full");
    full->SetHeight(-10.5, &st);
    full->SetSubname(S("sub").get(), &st);
    full->SetComment(S(std::string(300, 'c')).get(), &st);
    full->SetValue1(FLT_MAX, &st);
    full->SetValue2(FLT_MIN / 2, &st);
    full->SetProximityDistance(0.001f, &st);
    full->SetValue3(-7, &st);
    full->SetLabelPosition(8, &st);
    full->SetType(t1, &st);
    for (int i = 0; i < 3; ++i) full->AddLink(S("l" + std::to_string(i)).get(), S("x").get(), &st);
    full->SetLinkA(full->GetLink(2), &st);
    full->SetLinkB(full->GetLink(0), &st);
    plain = Waypoint(89.999, 179.999, "plain");
    plain->SetType(t2, &st);
    loose = Waypoint(0, 0);
    CWaypointGroup* both = db->CreateGroup();
    both->SetName(S("both").get(), &st);
    both->AddWaypoint(full, &st);
    both->AddWaypoint(plain, &st);
    both->AddWaypoint(loose, &st);
    db->CreateGroup();
    route = db->CreateRoute();
    route->SetName(S("out and back").get(), &st);
    const WptPos3 a{0.1, 0.2, 33.0}, b{-0.3, 3.0, 0.0};
    route->AppendWaypoint(full, 0.0f, &st);
    route->AppendPoint(&a, 25.0f, &st)->SetName(S("mark").get(), &st);
    route->AppendWaypoint(loose, -5.0f, &st);
    route->AppendPoint(&b, std::numeric_limits<float>::quiet_NaN(), &st);
    route->AppendWaypoint(plain, 50.0f, &st);
    db->CreateRoute();
    ASSERT_EQ(st, 0);
    uint32_t stamp = 1000;
    const auto fix = [&](vm::CPointerList& list) {
      for (int32_t i = 0; i < list.GetCount(); ++i) {
        vm::ObjectFields& f = vm::FieldsOf(vm::ObjectOf(list.Get(i)));
        f.created = stamp++;
        f.modified = stamp++;
      }
    };
    fix(Db(db)->types);
    fix(Db(db)->waypoints);
    fix(Db(db)->groups);
    fix(Db(db)->routes);
  }

  // The writer's bytes after a 5-byte prefix of the stream, the prefix kept.
  Buffer Written(const vm::CPointerList* types, const vm::CPointerList* waypoints,
                 const vm::CPointerList* groups, const vm::CPointerList* routes, bool exportCopy) {
    vm::CWaypointFileWriter writer;
    int32_t status = -1;
    const GUID id = G(0x5A);
    vm::WaypointFileWriterBuild(db->GetName(), groups, &writer, &id, 0x01000000, 123456, !exportCopy,
                                exportCopy, types, waypoints, routes, exportCopy, &status);
    EXPECT_EQ(status, 0);
    CMemoryStream stream;
    const uint8_t prefix[5] = {9, 8, 7, 6, 5};
    StreamWriteBytes(&stream, prefix, 5, &status);
    vm::WaypointFileWrite(&status, &writer, &stream);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize()) << "the stream stands after the database";
    EXPECT_EQ(std::memcmp(stream.GetData(), prefix, 5), 0);
    return Buffer(stream.GetData() + 5, stream.GetData() + stream.GetSize());
  }

  vm::GuidSource previousSource = nullptr;
  CWaypointType *t1 = nullptr, *t2 = nullptr;
  CWaypoint *full = nullptr, *plain = nullptr, *loose = nullptr;
  CWaypointRoute* route = nullptr;
};

// Digests of the bytes as the writer has always put them down; a change of
// the writer that moves one byte of either file fails here.
TEST_F(WriterTest, TheBytesOfASaveAndAnExportStayAsTheyWere) {
  BuildDatabase();
  vm::DatabaseImpl* impl = Db(db);
  const Buffer saved = Written(&impl->types, &impl->waypoints, &impl->groups, &impl->routes, false);
  EXPECT_EQ(saved.size(), 18555u);
  EXPECT_EQ(Digest(saved.data(), saved.size()), 2428190494812822929u);

  // The export leaves t2 and the loose waypoint out (their references go) and
  // names full twice: its references take the GUID of its last record.
  vm::CPointerList types, waypoints, groups, routes;
  types.Append(t1);
  waypoints.Append(full);
  waypoints.Append(plain);
  waypoints.Append(full);
  groups.Append(impl->groups.Get(0));
  routes.Append(route);
  const Buffer exported = Written(&types, &waypoints, &groups, &routes, true);
  EXPECT_EQ(exported.size(), 18712u);
  EXPECT_EQ(Digest(exported.data(), exported.size()), 5095946026942811840u);
}

// A disk that fills up part way: the code of the failing write, nothing
// written after it, and what went before it a prefix of the whole database.
TEST_F(WriterTest, AFailingWriteStopsTheDatabaseWithItsCode) {
  int32_t st = 0;
  for (int i = 0; i < 3000; ++i) Waypoint(i * 0.01, i * 0.02, "waypoint " + std::to_string(i));
  vm::DatabaseImpl* impl = Db(db);
  ASSERT_EQ(st, 0);
  const Buffer whole = Written(&impl->types, &impl->waypoints, &impl->groups, &impl->routes, false);
  ASSERT_GT(whole.size(), 150000u);
  for (const int64_t limit :
       {int64_t{0}, int64_t{59}, int64_t{70000}, static_cast<int64_t>(whole.size()) - 1}) {
    vm::CWaypointFileWriter writer;
    const GUID id = G(0x5A);
    vm::WaypointFileWriterBuild(db->GetName(), &impl->groups, &writer, &id, 0x01000000, 123456, true, false,
                                &impl->types, &impl->waypoints, &impl->routes, false, &st);
    ASSERT_EQ(st, 0);
    FillingStream stream(limit + 5);
    const uint8_t prefix[5] = {9, 8, 7, 6, 5};
    StreamWriteBytes(&stream, prefix, 5, &st);
    vm::WaypointFileWrite(&st, &writer, &stream);
    EXPECT_EQ(st, 0x20) << limit;
    EXPECT_EQ(stream.callsAfterFailure, 0) << limit;
    const auto written = static_cast<size_t>(stream.GetSize() - 5);
    EXPECT_LE(written, static_cast<size_t>(limit));
    EXPECT_EQ(std::memcmp(stream.GetData() + 5, whole.data(), written), 0) << limit;
  }
}

}  // namespace
}  // namespace wptest
