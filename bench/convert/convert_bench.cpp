// convert_bench: the conversion of a whole database against the floor of
// reading the same tables with mdbtools, timed as whole processes in one run.
//   convert_bench [--runs N] <ankrum3-convert> <gps.mdb>
// Each round runs the conversion once and then `mdb-export` of every table
// the conversion reads, one after the other, to /dev/null; after one round
// of warm-up (the file in the page cache) the median of N rounds is kept.
// Prints one line per round and the summary rows of `make bench`'s table.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The tables the conversion reads, tracks included.
const char* const kTables[] = {"Waypoint types", "Waypoint groups", "Waypoints", "Routes", "Route points",
                               "Datums",         "Ellipsoids",      "System",    "Tracks", "Track data"};

constexpr double kRatioTarget = 1.5;   // conversion time / floor time, at most
constexpr double kMemoryTarget = 4.0;  // peak resident bytes / source file bytes, at most

struct Cost {
  double wall = 0;        // seconds
  double cpu = 0;         // user + system seconds, the process and the children it waited for
  int64_t peakBytes = 0;  // largest resident size of the process or of a child it waited for
  bool ok = true;         // started and ended with status 0
};

// Runs argv with standard input from /dev/null and standard output to out
// (a path), standard error to err; waits for it.
Cost Run(const std::vector<std::string>& args, const char* out, const char* err) {
  Cost usage;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err, O_WRONLY | O_CREAT | O_APPEND, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "convert_bench: cannot start %s: %s\n", argv[0], std::strerror(rc));
    usage.ok = false;
    return usage;
  }
  int status = 0;
  rusage ru{};
  while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
  }
  usage.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // wait4 reports the child together with the children it waited for
  // itself (the converter's reader process); ru_maxrss is the largest.
  usage.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
              static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  usage.peakBytes = static_cast<int64_t>(ru.ru_maxrss) * 1024;
  usage.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!usage.ok) std::fprintf(stderr, "convert_bench: %s failed (status %d); see %s\n", argv[0], status, err);
  return usage;
}

// The floor: every table exported in turn, as one figure.
Cost ReadFloor(const std::string& database, const char* err) {
  Cost total;
  for (const char* table : kTables) {
    const Cost one = Run({"mdb-export", database, table}, "/dev/null", err);
    total.wall += one.wall;
    total.cpu += one.cpu;
    total.peakBytes = std::max(total.peakBytes, one.peakBytes);
    total.ok = total.ok && one.ok;
  }
  return total;
}

// The rows of a table, counted by mdbtools; -1 when it cannot.
int64_t CountRows(const std::string& database, const char* table, const fs::path& scratch) {
  const fs::path out = scratch / "count.txt";
  if (!Run({"mdb-count", database, table}, out.c_str(), "/dev/null").ok) return -1;
  char text[64] = {};
  FILE* f = std::fopen(out.c_str(), "r");
  if (f == nullptr) return -1;
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  int64_t rows = -1;
  const char* end = text + n;
  while (end > text && (end[-1] == '\n' || end[-1] == ' ')) --end;
  const auto [p, ec] = std::from_chars(text, end, rows);
  return ec == std::errc() && p == end ? rows : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Row(const char* figure, const std::string& measured, const std::string& target, const char* met) {
  std::printf("| %-44s | %-16s | %-14s | %-3s |\n", figure, measured.c_str(), target.c_str(), met);
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

int BadUsage() {
  std::fprintf(stderr, "usage: convert_bench [--runs N] <ankrum3-convert> <gps.mdb>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
      if (runs < 1 || runs > 100) return BadUsage();
    } else if (arg.starts_with("--")) {
      return BadUsage();
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return BadUsage();
  const std::string converter = positional[0];
  const std::string database = positional[1];
  std::error_code ec;
  const auto fileBytes = static_cast<int64_t>(fs::file_size(database, ec));
  if (ec) {
    std::fprintf(stderr, "convert_bench: %s: %s\n", database.c_str(), ec.message().c_str());
    return 2;
  }

  std::string scratchName = (fs::temp_directory_path() / "convert-bench.XXXXXX").string();
  if (mkdtemp(scratchName.data()) == nullptr) {
    std::fprintf(stderr, "convert_bench: cannot make a scratch folder: %s\n", std::strerror(errno));
    return 1;
  }
  const fs::path scratch = scratchName;
  const fs::path target = scratch / "target";
  fs::create_directory(target);
  const std::string errors = (scratch / "errors.txt").string();
  const std::vector<std::string> convert = {converter, "--quiet", "-o", target.string(), database};

  const int64_t points = CountRows(database, "Track data", scratch);
  std::vector<double> convertWall, floorWall, convertCpu, floorCpu, wallRatio, cpuRatio, peak;
  bool ok = true;
  for (int round = 0; round <= runs && ok; ++round) {
    const Cost c = Run(convert, "/dev/null", errors.c_str());
    const Cost f = ReadFloor(database, errors.c_str());
    ok = c.ok && f.ok;
    std::printf("%s: convert %.2f s wall, %.2f s cpu, %.1f MB peak; mdb-export %.2f s wall, %.2f s cpu\n",
                round == 0 ? "warm-up" : ("round " + std::to_string(round)).c_str(), c.wall, c.cpu,
                static_cast<double>(c.peakBytes) / 1e6, f.wall, f.cpu);
    std::fflush(stdout);
    if (round == 0 || !ok) continue;
    convertWall.push_back(c.wall);
    floorWall.push_back(f.wall);
    convertCpu.push_back(c.cpu);
    floorCpu.push_back(f.cpu);
    wallRatio.push_back(c.wall / f.wall);
    cpuRatio.push_back(c.cpu / f.cpu);
    peak.push_back(static_cast<double>(c.peakBytes));
  }
  fs::remove_all(scratch, ec);
  if (!ok) return 1;

  const double ratio = Median(wallRatio);
  const double peakBytes = *std::max_element(peak.begin(), peak.end());
  const double memory = peakBytes / static_cast<double>(fileBytes);
  const double seconds = Median(convertWall);
  std::printf("\n");
  Row("convert: ankrum3-convert / mdbtools read", Format("%.2f", ratio), Format("<= %.1f", kRatioTarget),
      ratio <= kRatioTarget ? "yes" : "NO");
  Row("  the same in CPU time (user + system)", Format("%.2f", Median(cpuRatio)), "-", "");
  Row("  ankrum3-convert / mdb-export, wall (median)",
      Format("%.2f s", seconds) + " / " + Format("%.2f s", Median(floorWall)), "-", "");
  Row("convert: peak memory / source file size", Format("%.2f", memory), Format("<= %.0f", kMemoryTarget),
      memory <= kMemoryTarget ? "yes" : "NO");
  Row("  peak resident / source file",
      Format("%.0f MB", peakBytes / 1e6) + " / " + Format("%.0f MB", static_cast<double>(fileBytes) / 1e6),
      "-", "");
  Row("convert: track points per second (wall)",
      points > 0 ? Format("%.0f", static_cast<double>(points) / seconds) : std::string("-"), "-", "");
  return 0;
}
