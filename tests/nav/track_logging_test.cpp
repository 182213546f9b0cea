#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "nav/track_units.h"
#include "support/test_support.h"
#include "track_fixtures.h"
#include "vmlib/geodesy.h"

using namespace tracktest;

namespace {

// A boat: moves from its position by course (radians from north, clockwise)
// and speed, on the local tangent plane.
struct Boat {
  double lat = 52 * kDegree, lon = 4 * kDegree, time = 45000.25;
  void Sail(double courseRad, double metresPerSecond, double seconds) {
    const double d = metresPerSecond * seconds;
    lat += d * std::cos(courseRad) / 6378137.0;
    lon += d * std::sin(courseRad) / (6378137.0 * std::cos(lat));
    time += seconds * kSecond;
  }
  void Log(CNavTrack* t, int32_t* err) const {
    const double p[2] = {lat, lon};
    t->AddTrackPoint(time, p, err);
  }
};

// The write-through file must always load back to what the track holds.
void ExpectFileMatches(CNavTrack* t) {
  int32_t err = 0;
  Track loaded(NavTrackCreate2(t->GetFileName(), &err));
  ASSERT_EQ(err, 0);
  ASSERT_EQ(loaded->GetPointCount(), t->GetPointCount());
  for (int32_t i = 0; i < t->GetPointCount(); ++i) {
    const TrackPoint a = *t->GetPoint(i), b = *loaded->GetPoint(i);
    ASSERT_EQ(a.latitude, b.latitude) << i;
    ASSERT_EQ(a.longitude, b.longitude) << i;
    ASSERT_EQ(a.distance, b.distance) << i;
    ASSERT_NEAR(a.time, b.time, 0.5 / vm::kTicksPerDay) << i;
  }
}

class Logging : public ::testing::Test {
protected:
  Track NewTrack(const char* file) {
    Track t(NavTrackCreate1(1));
    t->SetFileName(S(dir.str() + "/" + file));
    return t;
  }
  vmtest::TempDir dir;
  int32_t err = 0;
};

TEST_F(Logging, AStraightCourseAtConstantSpeedKeepsTwoPoints) {
  Track t = NewTrack("straight.trk");
  Boat boat;
  for (int i = 0; i < 100; ++i, boat.Sail(0.3, 5, 10)) boat.Log(t.p, &err);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(t->GetPointCount(), 2);
  ExpectFileMatches(t.p);
  int32_t count = 0;
  NavTrackGetInfoFromFile(t->GetFileName(), nullptr, nullptr, nullptr, nullptr, &count, nullptr, &err);
  EXPECT_EQ(count, 2);
  // The moving last point is the newest position.
  EXPECT_EQ(t->GetLastPoint()->latitude,
            vm::RadiansToTrackUnits(boat.lat - 5 * 10 * std::cos(0.3) / 6378137.0));
}

TEST_F(Logging, TurnsAndSpeedChangesKeepThePointBeforeThem) {
  const struct {
    const char* what;
    double course2, speed2;
    int32_t expected;
  } cases[] = {
      {"turn of 30 degrees at 7.2 km/h", 30 * kDegree, 2.0, 3},
      {"turn of 10 degrees at 7.2 km/h", 10 * kDegree, 2.0, 2},
      {"speed up by 7.2 km/h", 0, 4.0, 3},
      {"speed up by 1.8 km/h", 0, 2.5, 2},
  };
  for (const auto& c : cases) {
    Track t = NewTrack("turn.trk");
    Boat boat;
    for (int i = 0; i < 10; ++i, boat.Sail(0, 2.0, 10)) boat.Log(t.p, &err);
    const Boat corner = boat;
    boat.Log(t.p, &err);
    boat.Sail(c.course2, c.speed2, 10);
    boat.Log(t.p, &err);  // one leg after the change
    EXPECT_EQ(t->GetPointCount(), c.expected) << c.what;
    if (c.expected == 3) {
      EXPECT_EQ(t->GetPoint(1)->latitude, vm::RadiansToTrackUnits(corner.lat)) << c.what;
    }
    ExpectFileMatches(t.p);
  }
}

TEST_F(Logging, AGentleTurnIsKeptOnceTheBoatLeavesThePredictedLine) {
  Track t = NewTrack("gentle.trk");
  Boat boat;
  for (int i = 0; i < 10; ++i, boat.Sail(0, 2.0, 10)) boat.Log(t.p, &err);
  // 10 degrees off the course: 3.5 m off the prediction per leg, kept once
  // the boat is more than 15 m away from where the old motion would be.
  for (int i = 0; i < 10; ++i, boat.Sail(10 * kDegree, 2.0, 10)) boat.Log(t.p, &err);
  EXPECT_GE(t->GetPointCount(), 3);
  ExpectFileMatches(t.p);
}

TEST_F(Logging, WithoutTimesEveryNewPositionIsKept) {
  Track t = NewTrack("untimed.trk");
  t->SetHasTimes(false);
  Boat boat;
  for (int i = 0; i < 20; ++i) {
    boat.Log(t.p, &err);
    boat.Log(t.p, &err);  // the same position again is ignored
    boat.Sail(0, 3, 10);
  }
  EXPECT_EQ(t->GetPointCount(), 20);
  EXPECT_EQ(static_cast<double>(t->GetPoint(5)->time), 0.0);
  ExpectFileMatches(t.p);
}

TEST_F(Logging, PointsTooCloseInTimeAreIgnored) {
  Track t = NewTrack("close.trk");
  Boat boat;
  boat.Log(t.p, &err);
  boat.Sail(0, 100, 0.05);  // 5 m in 0.05 s
  boat.Log(t.p, &err);
  EXPECT_EQ(t->GetPointCount(), 1);
  boat.Sail(0, 1, 1);
  boat.Log(t.p, &err);
  boat.Sail(0, 100, 0.05);
  boat.Log(t.p, &err);
  EXPECT_EQ(t->GetPointCount(), 2);
}

TEST_F(Logging, TheFileIsValidAfterEveryAcceptedPoint) {
  Track t = NewTrack("mixed.trk");
  Boat boat;
  uint32_t seed = 7;
  double course = 0, speed = 3;
  for (int i = 0; i < 300; ++i) {
    seed = seed * 1664525u + 1013904223u;
    if (seed % 7 == 0) course += ((seed >> 8) % 90 - 45) * kDegree;
    if (seed % 11 == 0) speed = 0.5 + (seed >> 12) % 8;
    const double seconds = seed % 13 == 0 ? 400 : 5;  // gaps use the time escape
    boat.Sail(course, speed, seconds);
    const int32_t before = t->GetPointCount();
    boat.Log(t.p, &err);
    ASSERT_EQ(err, 0);
    if (t->GetPointCount() >= 2 && (i % 10 == 0 || t->GetPointCount() != before)) ExpectFileMatches(t.p);
  }
  EXPECT_GT(t->GetPointCount(), 20);
}

// Saving or renaming the log's file while logging: the points that follow
// go to the file the track names now, never to the one it replaced.
TEST_F(Logging, PointsAfterASaveOrANewFileNameGoToTheTracksFile) {
  Track t = NewTrack("saved.trk");
  Boat boat;
  auto sail = [&](int fixes) {
    for (int i = 0; i < fixes; ++i) {
      boat.Sail(i % 3 == 0 ? 0.5 : -0.5, 3, 10);  // every fix turns: every point is kept
      boat.Log(t.p, &err);
      ASSERT_EQ(err, 0);
    }
  };
  sail(20);
  t->SaveToFile(t->GetFileName(), &err);
  ASSERT_EQ(err, 0);
  sail(20);
  ExpectFileMatches(t.p);
  EXPECT_GT(t->GetPointCount(), 20);

  // A new name: the file must exist before write-through appends to it.
  const std::string moved = dir.str() + "/moved.trk";
  t->SetFileName(S(moved));
  boat.Sail(1.5, 3, 10);
  boat.Log(t.p, &err);
  EXPECT_NE(err, 0);
  t->SaveToFile(S(moved), &err);
  ASSERT_EQ(err, 0);
  sail(5);
  ExpectFileMatches(t.p);
}

// The log's file deleted behind the track's back: the next point fails
// rather than vanish into a file nobody can reach; a save writes every point
// again.
TEST_F(Logging, AFileDeletedWhileLoggingIsNoticedAtTheNextPoint) {
  Track t = NewTrack("gone.trk");
  Boat boat;
  auto fix = [&] {
    boat.Sail(t->GetPointCount() % 2 ? 0.5 : -0.5, 3, 10);  // every fix turns: every point is kept
    boat.Log(t.p, &err);
  };
  for (int i = 0; i < 10; ++i) fix();
  ASSERT_EQ(err, 0);
  const std::string file(vm::StrView(t->GetFileName()));
  std::filesystem::remove(file);
  // Points logged faster than a live log's fixes may be written before the
  // track looks again (every 100 ms); a live log's next fix is noticed.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  const int32_t before = t->GetPointCount();
  fix();
  EXPECT_NE(err, 0);
  EXPECT_EQ(t->GetPointCount(), before + 1) << "the point itself is kept";
  EXPECT_FALSE(std::filesystem::exists(file));
  t->SaveToFile(t->GetFileName(), &err);
  ASSERT_EQ(err, 0);
  fix();
  ASSERT_EQ(err, 0);
  ExpectFileMatches(t.p);
}

TEST_F(Logging, TheTwelveThousandFiveHundredthPointSplitsTheLog) {
  Track t = NewTrack("long.trk");
  Boat boat;
  // Zigzag: every leg turns 60 degrees, so every point is kept.
  for (int i = 0; i < 12500; ++i) {
    boat.Log(t.p, &err);
    ASSERT_EQ(err, 0) << i;
    boat.Sail(i % 2 ? 30 * kDegree : -30 * kDegree, 3, 10);
  }
  ASSERT_EQ(t->GetPointCount(), 2500);
  const std::string first = dir.str() + "/long.trk";
  int32_t count = 0;
  NavTrackGetInfoFromFile(S(first), nullptr, nullptr, nullptr, nullptr, &count, nullptr, &err);
  EXPECT_EQ(count, 10001);
  EXPECT_EQ(t->GetPoint(0)->distance, 0);
  const std::string second(vm::StrView(t->GetFileName()));
  EXPECT_NE(second, first);
  EXPECT_EQ(std::filesystem::path(second).extension(), ".trk");
  EXPECT_EQ(vm::StrView(t->GetName()), std::filesystem::path(second).stem().string());
  ExpectFileMatches(t.p);
  // Logging goes on in the new file.
  boat.Log(t.p, &err);
  EXPECT_EQ(t->GetPointCount(), 2501);
  ExpectFileMatches(t.p);
}

TEST_F(Logging, PositionsTheUnitsCannotHoldAreRefused) {
  Track t = NewTrack("bad.trk");
  Boat boat;
  boat.Log(t.p, &err);
  const double bad[][2] = {{NAN, 0.1}, {0.9, INFINITY}, {1e6, 0.1}};
  for (const auto& p : bad) {
    t->AddTrackPoint(boat.time + 60 * kSecond, p, &err);
    EXPECT_EQ(err, 0x5);
  }
  EXPECT_EQ(t->GetPointCount(), 1);
}

TEST_F(Logging, WriteThroughWithoutAFileNameFailsAtTheSecondPoint) {
  Track t(NavTrackCreate1(1));
  Boat boat;
  boat.Log(t.p, &err);
  EXPECT_EQ(err, 0);
  boat.Sail(0, 3, 10);
  boat.Log(t.p, &err);
  EXPECT_NE(err, 0);
  EXPECT_EQ(t->GetPointCount(), 2);  // the point itself is kept
}

}  // namespace

namespace {

// The thinning of the track model, computed fix by fix with the public
// geodesy functions exactly as the model states it. Logging keeps what it can
// of this work from one fix to the next; its points must not differ by a bit.
class ThinningModel {
public:
  explicit ThinningModel(bool timed) : timed_(timed) {}
  const std::vector<TrackPoint>& Points() const { return points_; }

  void Add(double time, const double position[2]) {
    if (!timed_) time = 0;
    if (!vm::FitsTrackUnits(position[0]) || !vm::FitsTrackUnits(position[1])) return;
    TrackPoint n{0, vm::RadiansToTrackUnits(position[0]), vm::RadiansToTrackUnits(position[1]), 0};
    if (points_.empty()) {
      n.time = time;
      points_.push_back(n);
      fixed_ = n;
      Anchor(&scene_, n);
      return;
    }
    if (points_.size() == 1) {
      const int32_t d = Step(points_[0], n);
      if (d == 0) return;
      double s = 0;
      if (timed_) {
        const int64_t ticks = vm::TicksBetween(fixed_.time, time);
        if (ticks < 1) return;
        n.time = fixed_.time + static_cast<double>(ticks) / vm::kTicksPerDay;
        s = (n.time - fixed_.time) * vm::kSecondsPerDay;
        if (s < 0.1) return;
      }
      n.distance = d;
      points_.push_back(n);
      double x, y;
      ToScene(scene_, n, &x, &y);
      if (timed_) speed_ = static_cast<float>(std::sqrt(x * x + y * y) / s);
      course_ = static_cast<float>(std::atan2(y, x));
      return;
    }
    const TrackPoint last = points_.back();
    if (n.latitude == last.latitude && n.longitude == last.longitude) return;
    double s = 0;
    if (timed_) {
      n.time = fixed_.time + static_cast<double>(vm::TicksBetween(fixed_.time, time)) / vm::kTicksPerDay;
      s = (n.time - last.time) * vm::kSecondsPerDay;
      if (s < 0.1) return;
    }
    GeodeticRef fromLast;
    Anchor(&fromLast, last);
    double x, y;
    ToScene(fromLast, n, &x, &y);
    const float v = timed_ ? static_cast<float>(std::sqrt(x * x + y * y) / s) : 0.0f;
    const float a = static_cast<float>(std::atan2(y, x));
    if (MustKeepLast(a, v, n, time)) {
      fixed_ = last;
      course_ = a;
      speed_ = v;
      scene_ = fromLast;
      n.distance = fixed_.distance + Step(last, n);
      points_.push_back(n);
    } else {
      n.distance = fixed_.distance + Step(fixed_, n);
      points_.back() = n;
    }
  }

private:
  static void Anchor(GeodeticRef* ref, const TrackPoint& p) {
    const double origin[3] = {vm::TrackUnitsToRadians(p.latitude), vm::TrackUnitsToRadians(p.longitude), 0};
    GeodeticRefInitScene(ref, origin);
  }
  static void ToScene(const GeodeticRef& ref, const TrackPoint& p, double* x, double* y) {
    const double geo[2] = {vm::TrackUnitsToRadians(p.latitude), vm::TrackUnitsToRadians(p.longitude)};
    double scene[3];
    GeoWGS84ToScene2(scene, geo, &ref);
    *x = scene[0];
    *y = scene[1];
  }
  static int32_t Step(const TrackPoint& a, const TrackPoint& b) {
    const double pa[2] = {vm::TrackUnitsToRadians(a.latitude), vm::TrackUnitsToRadians(a.longitude)};
    const double pb[2] = {vm::TrackUnitsToRadians(b.latitude), vm::TrackUnitsToRadians(b.longitude)};
    return vm::MetresToDecimetres(DistAlongGreatCircle(pa, pb));
  }
  // The deviation test, single precision where the model says so.
  bool MustKeepLast(float a, float v, const TrackPoint& n, double time) const {
    if (!timed_) return true;
    float c = std::fabs(course_ - a);
    if (c > 3.1415927f) c = 6.2831855f - c;
    if (v > 0.2777778f && c * std::min((v - 0.2777778f) * 0.6f, 1.0f) > 0.2617994f) return true;
    if (std::fabs(speed_ - v) > 1.1111112f) return true;
    double x, y;
    ToScene(scene_, n, &x, &y);
    const double e = (time - fixed_.time) * vm::kSecondsPerDay;
    if (e < 0.01) return false;
    return std::hypot(x - e * speed_ * std::cos(course_), y - e * speed_ * std::sin(course_)) > 15.0;
  }

  bool timed_;
  std::vector<TrackPoint> points_;
  TrackPoint fixed_{};
  GeodeticRef scene_{};
  float course_ = 0;
  float speed_ = 0;
};

TEST(LoggingModel, LongLogsThinExactlyAsTheModelComputesIt) {
  uint32_t seed = 99;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  // Legs, turns, speed changes, repeated fixes, fixes too close in time,
  // gaps, jumps, near the poles and across the date line.
  const double starts[][2] = {{52, 4}, {-33.9, 151.2}, {89.5, 10}, {0.001, 179.999}, {-70, -179.99}};
  for (const bool timed : {true, false}) {
    for (const auto& start : starts) {
      Track t(NavTrackCreate1(0));
      if (!timed) t->SetHasTimes(false);
      ThinningModel model(timed);
      Boat boat;
      boat.lat = start[0] * kDegree;
      boat.lon = start[1] * kDegree;
      double course = 0, speed = 3;
      int32_t err = 0;
      for (int i = 0; i < 20000; ++i) {
        const uint32_t r = next();
        if (r % 13 == 0) course += (static_cast<int>(r >> 8) % 120 - 60) * kDegree;
        if (r % 17 == 0) speed = 0.2 + (r >> 12) % 90 / 10.0;
        const double seconds = r % 101 == 0 ? 900 : r % 23 == 0 ? 0.05 : r % 29 == 0 ? 0 : 1 + (r >> 4) % 30;
        boat.Sail(course + ((r >> 16) % 7 - 3) * kDegree, r % 211 == 0 ? 400 : speed, seconds);
        const double p[2] = {boat.lat, boat.lon};
        t->AddTrackPoint(boat.time, p, &err);
        ASSERT_EQ(err, 0) << i;
        model.Add(boat.time, p);
      }
      const std::vector<TrackPoint>& want = model.Points();
      ASSERT_EQ(t->GetPointCount(), static_cast<int32_t>(want.size())) << start[0] << ", " << start[1];
      ASSERT_GT(want.size(), timed ? 1000u : 15000u);
      for (size_t i = 0; i < want.size(); ++i) {
        const TrackPoint& got = *t->GetPoint(static_cast<int32_t>(i));
        ASSERT_EQ(std::memcmp(&got, &want[i], sizeof got), 0)
            << "point " << i << " of the log from " << start[0] << ", " << start[1];
      }
    }
  }
}

}  // namespace
