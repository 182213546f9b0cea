// The backup archive of a large conversion: NavBackupWrite called as the
// converter calls it (the waypoint database embedded from the four lists, one
// track file per track), timed against copying the same bytes with cp.
//
// The inputs are made with the library at the scale of a make-large-db
// preset: a waypoint database built through the waypoint store, and track
// files of the preset's total number of points written by SaveToFile.
//   archive_bench [benchmark options] [--preset small|medium|large]
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "make_large_db/scale.h"
#include "support/summary.h"
#include "vmlib/backup.h"
#include "vmlib/bmp.h"
#include "vmlib/frame.h"
#include "vmlib/tracks.h"
#include "vmlib/waypoints.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr int32_t kContents = kBackupDatabase | kBackupTracks;  // what the converter writes

[[noreturn]] void Die(const std::string& what, int32_t err = 0) {
  std::fprintf(stderr, "archive_bench: %s", what.c_str());
  if (err != 0) std::fprintf(stderr, " (code 0x%x)", static_cast<unsigned>(err));
  std::fprintf(stderr, "\n");
  std::exit(1);
}

struct OwnedStr {
  explicit OwnedStr(std::string_view s) : p(StrCreate(s.data(), static_cast<int32_t>(s.size()))) {}
  ~OwnedStr() { StrDelete(p); }
  OwnedStr(const OwnedStr&) = delete;
  OwnedStr& operator=(const OwnedStr&) = delete;
  Str* p;
};

void Check(int32_t err, const std::string& what) {
  if (err != 0) Die(what + " failed", err);
}

// A bitmap of one colour, owned until the end of the scope.
struct Bitmap {
  Bitmap(int32_t side, uint32_t colour) : p(Bmp32Create(side, side, false)) {
    if (p == nullptr) Die("no memory for a bitmap");
    p->Fill(colour);
  }
  ~Bitmap() { ObjectDelete(p); }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  CBmp32* p;
};

// The inputs of the archive, made once in a folder of their own.
class Conversion {
public:
  Conversion(const largedb::Scale& scale, const fs::path& folder) : folder_(folder), random_(17) {
    BuildDatabase(scale);
    WriteTracks(scale);
    ExtractDatabaseBytes();
  }
  ~Conversion() {
    for (CObject* o : std::initializer_list<CObject*>{groups_, routes_, types_, waypoints_, trackFiles_,
                                                      logbookFiles_, manager_})
      ObjectDelete(o);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  // Writes the archive as the converter does (contents kContents), or with
  // other contents.
  void WriteArchive(const std::string& path, int32_t* err, int32_t contents = kContents) const {
    const OwnedStr archive(path), noDatabaseFile("");
    NavBackupWrite(archive.p, contents, 0, noDatabaseFile.p, groups_, routes_, types_, waypoints_,
                   trackFiles_, logbookFiles_, nullptr, nullptr, nullptr, err);
  }

  const fs::path& Folder() const { return folder_; }
  // The files that hold the archive's bytes: the database as the archive
  // embeds it, then the track files.
  const std::vector<std::string>& SourceFiles() const { return sourceFiles_; }
  int64_t SourceBytes() const { return sourceBytes_; }
  int64_t DatabaseBytes() const { return databaseBytes_; }
  int64_t ArchiveBytes() const { return archiveBytes_; }
  int64_t TracksArchiveBytes() const { return tracksArchiveBytes_; }
  int32_t Waypoints() const { return waypointCount_; }
  int32_t Tracks() const { return static_cast<int32_t>(sourceFiles_.size()) - 1; }
  int64_t TrackPoints() const { return trackPoints_; }

private:
  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }
  int32_t Key(int32_t count) { return std::uniform_int_distribution<int32_t>(0, count - 1)(random_); }

  static std::string Numbered(std::string_view stem, int32_t n) {
    return std::string(stem) + std::to_string(n);
  }

  template <class T>
  static void Name(T* object, const std::string& name) {
    int32_t err = 0;
    object->SetName(OwnedStr(name).p, &err);
    Check(err, "SetName");
  }

  // Types (some with icons of their own), waypoints in groups whose names
  // repeat now and then, routes of waypoints: the objects the converter's
  // import makes from the old database, at the preset's scale.
  void BuildDatabase(const largedb::Scale& scale) {
    const Bitmap icon(32, 0xFF2050A0u), overlay(16, 0x80FFFFFFu);
    manager_ = WaypointManagerCreate(icon.p, overlay.p, 0, 16.0f, 16.0f, OwnedStr("Tahoma").p, 10, 0,
                                     0xFF000000u, 8, 0, 0xFF000000u, 5);
    if (manager_ == nullptr) Die("no waypoint manager");
    CWaypointDatabase* db = manager_->CreateDatabase(OwnedStr("Ankrum 3 Database").p, 0x01000000, true);
    if (db == nullptr) Die("no waypoint database");

    std::vector<CWaypointType*> types;
    for (int32_t i = 0; i < scale.types; ++i) {
      CWaypointType* t;
      if (i < scale.typesWithIcons) {
        const Bitmap own(32, 0xFF000000u | (0x102030u * static_cast<uint32_t>(i + 1) & 0xFFFFFFu));
        t = db->CreateType(own.p, manager_->GetDefaultType()->GetOverlay(), 0, 15.5f, 15.5f, 10, 0, 0, 10, 0,
                           0);
      } else {
        t = db->CreateTypeFromType(manager_->GetDefaultType());
      }
      if (t == nullptr) Die("CreateType failed");
      Name(t, Numbered("Type ", i + 1));
      types.push_back(t);
    }

    // Every fiftieth group name repeats the one before, as the generated
    // databases do; the import merges them into one group.
    std::vector<CWaypointGroup*> groups;
    for (int32_t i = 1; i <= scale.groups; ++i) {
      if (i % 50 == 0 && !groups.empty()) {
        groups.push_back(groups.back());
        continue;
      }
      CWaypointGroup* g = db->CreateGroup();
      if (g == nullptr) Die("CreateGroup failed");
      Name(g, Numbered("Area ", i));
      groups.push_back(g);
    }

    // CreateWaypoint looks through every waypoint for a free generated name;
    // copies of one waypoint take the copy's name instead and are renamed,
    // which keeps making 100 000 of them a matter of seconds.
    std::vector<CWaypoint*> waypoints;
    for (int32_t i = 1; i <= scale.waypoints; ++i) {
      const WptPos2 position{Uniform(51.0, 59.5) * kDegree, Uniform(2.5, 21.0) * kDegree};
      CWaypointType* type = types.empty() ? nullptr : types[Key(scale.types)];
      CWaypoint* w = waypoints.empty() ? db->CreateWaypoint(&position, type)
                                       : db->CreateWaypointFromWaypoint(waypoints.front());
      if (w == nullptr) Die("CreateWaypoint failed");
      int32_t err = 0;
      w->SetPosition(&position, &err);
      Check(err, "SetPosition");
      if (type != nullptr) w->SetType(type, &err);
      Check(err, "SetType");
      Name(w, Numbered("Harbour ", i));
      if (!groups.empty()) {
        int32_t err = 0;
        groups[Key(scale.groups)]->AddWaypoint(w, &err);
        Check(err, "AddWaypoint");
      }
      waypoints.push_back(w);
    }
    waypointCount_ = scale.waypoints;

    for (int32_t r = 1; r <= scale.routes && !waypoints.empty(); ++r) {
      CWaypointRoute* route = db->CreateRoute();
      if (route == nullptr) Die("CreateRoute failed");
      Name(route, Numbered("Route ", r));
      for (int32_t p = 0; p < scale.routePoints; ++p) {
        int32_t err = 0;
        route->AppendWaypoint(waypoints[Key(scale.waypoints)], 50.0f, &err);
        Check(err, "AppendWaypoint");
      }
    }

    // The converter fills each list from the last object to the first.
    groups_ = WaypointGroupListCreate();
    routes_ = WaypointRouteListCreate();
    types_ = WaypointTypeListCreate();
    waypoints_ = WaypointListCreate();
    for (int32_t i = db->GetGroupCount(); i-- > 0;) groups_->Add(db->GetGroup(i));
    for (int32_t i = db->GetRouteCount(); i-- > 0;) routes_->Add(db->GetRoute(i));
    for (int32_t i = db->GetTypeCount(); i-- > 0;) types_->Add(db->GetType(i));
    for (int32_t i = db->GetWaypointCount(); i-- > 0;) waypoints_->Add(db->GetWaypoint(i));
  }

  // Track files holding the preset's points in all, of half to one and a
  // half times the mean length each. The boat tacks at every fix, so the
  // logging track keeps each point it is given.
  void WriteTracks(const largedb::Scale& scale) {
    trackFiles_ = StrListCreate();
    logbookFiles_ = StrListCreate();
    const fs::path tracks = folder_ / "tracks";
    fs::create_directories(tracks);
    sourceFiles_.push_back((folder_ / "database.bin").string());  // made by ExtractDatabaseBytes
    if (scale.tracks <= 0) return;
    const int64_t mean = scale.trackPoints / scale.tracks;
    int64_t left = scale.trackPoints;
    double day = 38718.4;
    for (int32_t k = 1; k <= scale.tracks; ++k) {
      const int64_t n =
          k == scale.tracks ? left : std::min<int64_t>(left, mean / 2 + Key(static_cast<int32_t>(mean) + 1));
      left -= n;
      CNavTrack* track = NavTrackCreate1(0);
      if (track == nullptr) Die("no track");
      track->SetName(OwnedStr(Numbered("Trip ", k)).p);
      double lat = Uniform(52.0, 58.0) * kDegree, lon = Uniform(3.0, 12.0) * kDegree, time = day;
      const double heading = Uniform(0, 2 * std::numbers::pi);
      int32_t err = 0;
      for (int64_t i = 0; i < n && err == 0; ++i) {
        const double p[2] = {lat, lon};
        track->AddTrackPoint(time, p, &err);
        const double course = heading + (i % 2 ? 20.0 : -20.0) * kDegree;
        lat += 50 * std::cos(course) / 6378137.0;
        lon += 50 * std::sin(course) / (6378137.0 * std::cos(lat));
        time += 10.0 / 86400.0;
      }
      Check(err, "AddTrackPoint");
      if (track->GetPointCount() > 1) {
        const std::string path = (tracks / ("Ankrum3Track (" + std::to_string(k) + ").trk")).string();
        const OwnedStr file(path);
        track->SaveToFile(file.p, &err);
        Check(err, "SaveToFile");
        trackPoints_ += track->GetPointCount();
        trackFiles_->Add(file.p, nullptr);
        sourceFiles_.push_back(path);
        sourceBytes_ += static_cast<int64_t>(fs::file_size(path));
      }
      ObjectDelete(track);
      day += 1.5;
    }
  }

  // Writes the archive once and keeps the database it embeds as a file of
  // its own, for cp to copy with the track files.
  void ExtractDatabaseBytes() {
    const std::string archive = (folder_ / "first.a4db").string();
    int32_t err = 0;
    WriteArchive(archive, &err);
    Check(err, "NavBackupWrite");
    archiveBytes_ = static_cast<int64_t>(fs::file_size(archive));
    CNavBackup* backup = NavBackupCreate(OwnedStr(archive).p, 0, nullptr, &err);
    Check(err, "NavBackupCreate");
    const int64_t offset = backup->GetDatabaseOffset(), size = backup->GetDatabaseSize();
    ObjectDelete(backup);
    std::ifstream in(archive, std::ios::binary);
    std::vector<char> bytes(static_cast<size_t>(size));
    in.seekg(offset);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    std::ofstream out(sourceFiles_.front(), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(size));
    if (!in || !out) Die("cannot keep the embedded database");
    databaseBytes_ = size;
    sourceBytes_ += size;
    WriteArchive(archive, &err, kBackupTracks);
    Check(err, "NavBackupWrite of the tracks");
    tracksArchiveBytes_ = static_cast<int64_t>(fs::file_size(archive));
    fs::remove(archive);
  }

  fs::path folder_;
  std::mt19937_64 random_;
  CWaypointManager* manager_ = nullptr;
  CWaypointGroupList* groups_ = nullptr;
  CWaypointRouteList* routes_ = nullptr;
  CWaypointTypeList* types_ = nullptr;
  CWaypointList* waypoints_ = nullptr;
  StrList* trackFiles_ = nullptr;
  StrList* logbookFiles_ = nullptr;
  std::vector<std::string> sourceFiles_;
  int64_t sourceBytes_ = 0;
  int64_t databaseBytes_ = 0;
  int64_t archiveBytes_ = 0;
  int64_t tracksArchiveBytes_ = 0;
  int32_t waypointCount_ = 0;
  int64_t trackPoints_ = 0;
};

Conversion* conversion = nullptr;  // made by main before the benchmarks run

// Argument 0: the converter's archive (database and track files); 1: the
// track files alone, the part that is copying only.
bool TracksOnly(const benchmark::State& state) { return state.range(0) == 1; }

void BM_NavBackupWrite(benchmark::State& state) {
  const std::string path = (conversion->Folder() / "Ankrum3.a4db").string();
  const int32_t contents = TracksOnly(state) ? kBackupTracks : kContents;
  for (auto _ : state) {
    int32_t err = 0;
    conversion->WriteArchive(path, &err, contents);
    if (err != 0) return state.SkipWithError("NavBackupWrite failed");
  }
  state.SetBytesProcessed(state.iterations() * (TracksOnly(state) ? conversion->TracksArchiveBytes()
                                                                  : conversion->ArchiveBytes()));
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

// The floor: cp copies the same files into a folder, as a user would copy
// them by hand. Each round is timed by the CPU time of the cp process (user
// and system, from wait4), as the library's rounds are by the CPU time of
// this one; each round overwrites the copies of the one before, as
// NavBackupWrite replaces its archive.
void BM_CopyWithCp(benchmark::State& state) {
  const fs::path target = conversion->Folder() / "copies";
  fs::create_directories(target);
  const std::vector<std::string>& files = conversion->SourceFiles();
  std::vector<std::string> args{"cp"};
  args.insert(args.end(), files.begin() + (TracksOnly(state) ? 1 : 0), files.end());
  args.push_back(target.string() + "/");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int64_t bytes = conversion->SourceBytes() - (TracksOnly(state) ? conversion->DatabaseBytes() : 0);
  double seconds = 0;
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0)
      return state.SkipWithError("cannot start cp");
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return state.SkipWithError("cp failed");
    const double round = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    seconds += round;
    state.SetIterationTime(round);
  }
  if (seconds > 0)
    state.counters["bytes_per_second"] =
        static_cast<double>(state.iterations()) * static_cast<double>(bytes) / seconds;
}

BENCHMARK(BM_NavBackupWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyWithCp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// The value of --preset (removed from the arguments), else large.
largedb::Scale TakePreset(int* argc, char** argv) {
  std::string name = "large";
  int out = 1;
  for (int i = 1; i < *argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--preset" && i + 1 < *argc)
      name = argv[++i];
    else if (a.starts_with("--preset="))
      name = std::string(a.substr(9));
    else
      argv[out++] = argv[i];
  }
  *argc = out;
  const std::optional<largedb::Scale> scale = largedb::ScalePreset(name);
  if (!scale) Die("unknown preset " + name + " (small, medium or large)");
  return *scale;
}

}  // namespace

int main(int argc, char** argv) {
  const largedb::Scale scale = TakePreset(&argc, argv);
  VmLibInitialize("vmlib.dll");
  std::string pattern = (fs::temp_directory_path() / "archive-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Die("cannot make a temporary folder");
  const fs::path folder = pattern;
  std::printf("Making the inputs (%d waypoints, %d tracks of %lld points in all)...\n", scale.waypoints,
              scale.tracks, static_cast<long long>(scale.trackPoints));
  std::fflush(stdout);
  conversion = new Conversion(scale, folder);

  benchsummary::Reporter reporter;
  const bool ran = benchsummary::RunAll(&argc, argv, &reporter);
  if (ran) {
    auto ratio = [&](const char* args) {
      const double floor = reporter.Rate(std::string("BM_CopyWithCp/") + args);
      return floor > 0 ? reporter.Rate(std::string("BM_NavBackupWrite/") + args) / floor : 0.0;
    };
    char contents[96], size[32];
    std::snprintf(contents, sizeof contents, "  archive: %d wpt, %d tracks, %.2gM pt",
                  conversion->Waypoints(), conversion->Tracks(),
                  static_cast<double>(conversion->TrackPoints()) / 1e6);
    std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(conversion->ArchiveBytes()) / 1e6);
    std::printf("\n");
    benchsummary::PrintRow("NavBackupWrite, database and track files",
                           reporter.Rate("BM_NavBackupWrite/0") / 1e6, "MB/s", 0);
    benchsummary::PrintRow("NavBackupWrite / cp of the same files", ratio("0"), "x", 0.8);
    benchsummary::PrintText(contents, size);
    benchsummary::PrintRow("NavBackupWrite, track files only / cp", ratio("1"), "x", 0);
  }
  delete conversion;
  VmLibFinalize();
  std::error_code ec;
  fs::remove_all(folder, ec);
  return ran ? 0 : 1;
}
