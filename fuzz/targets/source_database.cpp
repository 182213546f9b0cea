// The converter's reader of the old database over arbitrary bytes, through
// the helper process that runs libmdb, as the converter reads it. libmdb may
// crash, loop or flood its output in there: that must come back as a damaged
// file within the limits, with no process or descriptor left behind, and a
// database that is accepted must read whole. Coverage is the converter's
// side only; the helper runs in a process of its own.
//
// In a sanitized build the helper is sanitized too and writes its reports
// to the scratch folder. A report whose fault lies in our own code (the
// helper's sources, not libmdb) is a crash of ours and stops the run.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "helper_location.h"
#include "source_database.h"

namespace {
namespace fs = std::filesystem;

constexpr char kOurSources[] = "converter/core/";

struct Scratch {
  vmfuzz::ScratchFolder folder{"mdb"};
  std::string database = folder.path() + "/gps.mdb";
  std::string reports = folder.path() + "/reports";

  Scratch() {
    fs::create_directories(reports);
    // The helper inherits these; the sanitizers read them when it starts.
    for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      const char* old = std::getenv(variable);
      std::string options = old != nullptr ? std::string(old) + ":" : std::string();
      options += "log_path=" + reports + "/helper";
      setenv(variable, options.c_str(), 1);
    }
  }
};

Scratch& Files() {
  static Scratch scratch;  // removed at exit
  return scratch;
}

bool IsRuntimeFrame(const std::string& line) {
  for (const char* part :
       {"__asan", "__interceptor", "__sanitizer", "__lsan", "__ubsan", "libclang_rt", "libasan", "libubsan",
        " in malloc", " in calloc", " in realloc", " in free", " in operator new", " in operator delete"})
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// True when the report's fault lies in our sources: the location of a
// runtime error, or the first stack frame outside the sanitizer runtime and
// the allocator.
bool OurFault(const std::string& report) {
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    if (line.find("runtime error:") != std::string::npos) return line.find(kOurSources) != std::string::npos;
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] != '#' || IsRuntimeFrame(line)) continue;
    return line.find(kOurSources) != std::string::npos;
  }
  return false;
}

void CheckHelperReports() {
  for (const auto& entry : fs::directory_iterator(Files().reports)) {
    std::ifstream in(entry.path());
    const std::string report{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(entry.path());
    if (OurFault(report)) {
      std::fprintf(stderr, "the database reader helper failed in our code:\n%s\n", report.c_str());
      std::abort();
    }
    vmfuzz::Trace("helper report (libmdb)", static_cast<int64_t>(report.size()), 0);
  }
}

// Helper processes of this process, running or not yet reaped. libFuzzer's
// symbolizer is a child too, so they are told apart by name.
int HelperChildren() {
  static const std::string helper =
      conv::FindReaderHelper().filename().string().substr(0, 15);  // comm's length
  const std::string parent = std::to_string(getpid());
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state, ppid;
    rest >> state >> ppid;
    if (ppid == parent && stat.substr(open + 1, close - open - 1) == helper) ++count;
  }
  return count;
}

size_t OpenDescriptors() {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

volatile double g_sink;

// Every value of an accepted database through the reads the import uses.
void ReadEverything(const conv::SourceDatabase& db) {
  double sum = 0;
  for (const conv::SourceTable& table : db.tables()) {
    if (db.FindTable(table.name()) == nullptr) std::abort();
    for (size_t row = 0; row < table.rowCount(); ++row)
      for (const conv::SourceColumn& column : table.columns()) {
        try {
          sum += static_cast<double>(table.ReadText(row, column.name).size() +
                                     table.ReadTextUtf8(row, column.name).size());
          if (!table.IsNull(row, column.name)) sum += table.ReadFloat(row, column.name);
        } catch (const conv::SourceValueError&) {
          ++sum;  // a value the read cannot give is reported, not a fault
        }
      }
  }
  g_sink = sum;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Scratch& files = Files();
  vmfuzz::WriteBytes(files.database, data, size);
  const size_t descriptors = OpenDescriptors();

  conv::SourceOpenOptions options;
  // Short limits: a helper stuck in libmdb costs the run its time.
  options.limits.time = std::chrono::milliseconds(3000);
  options.limits.memoryBytes = uint64_t{512} << 20;
  conv::SourceDatabase db;
  const bool opened = db.Open(files.database, options);
  vmfuzz::Trace(opened ? "opened" : db.failureDetail().c_str(), opened ? db.jetVersion() : 0, 0);
  if (opened) {
    ReadEverything(db);
  } else if (db.errorMessage().empty() || db.IsOpen() || !db.tables().empty()) {
    std::abort();  // a failure names itself and keeps nothing
  }

  if (HelperChildren() != 0) {
    std::fprintf(stderr, "a helper process was left behind\n");
    std::abort();
  }
  if (OpenDescriptors() != descriptors) {
    std::fprintf(stderr, "a descriptor was left open\n");
    std::abort();
  }
  CheckHelperReports();
  return 0;
}
