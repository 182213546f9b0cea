// The converter under bad conditions, end to end: ankrum3-convert run as the
// program it is, and the wizard's core driven as its window drives it, on
// damaged and incomplete databases, with a target folder that is missing,
// read-only or full, and with a temporary folder it cannot use. Whatever goes
// wrong, the user reads why in their language and gets the documented exit
// status; the old database stays as it was; an archive from before stays as
// it was unless a run writes a new one; no partial or temporary archive is
// left; and no track file is left in the temporary folder once the program
// has ended.
//
// Each run happens in a child process, so that it can drop to an
// unprivileged user or mount a small file system of its own; the child looks
// at the folders before it ends and sends back what it saw.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <set>

#include "command_line.h"
#include "conversion_fixture.h"
#include "datum_selection.h"
#include "library_binding.h"
#include "texts.h"
#include "vmlib/errors.h"
#include "vmlib/languages.h"
#include "wizard_model.h"

extern char** environ;

namespace {

using namespace convtest;

constexpr int kEnglish = kLangEnglish;
constexpr int kDutch = kLangDutch;
const std::string kPreviousArchive = "the archive of an earlier conversion";

// What the folders are like during a run.
enum class Condition {
  Normal,
  NoTargetFolder,  // the target folder does not exist
  ReadOnlyTarget,  // the target folder cannot be written to (run as an unprivileged user)
  FullTarget,      // the target folder lies on a file system too small for the archive
  ReadOnlyTemp,    // TMPDIR cannot be written to (run as an unprivileged user)
  FullTemp,        // TMPDIR lies on a file system too small for the track files
};

// Conditions made in a child of their own: as an unprivileged user, or with
// a file system mounted for the test.
bool NeedsFoldersOfItsOwn(Condition c) { return c != Condition::Normal && c != Condition::NoTargetFolder; }

// A file system of 12 KiB holds the earlier archive but neither a new one
// nor the track file.
constexpr const char* kTinyDisk = "size=12k";

// What a run showed and left behind, seen from inside the child.
struct Observation {
  int exit = -1;                      // the program's exit status; the wizard's run outcome
  std::string out, err;               // the program's streams
  std::vector<std::string> messages;  // the wizard's message boxes, in order
  std::string escaped;                // what escaped the wizard
  int page = 0;                       // the wizard's page at the end
  std::vector<std::string> target;    // names in the target folder
  std::optional<std::string> archive;
  std::vector<std::string> temp;  // everything left under TMPDIR
  // The wizard's tracks folder after a run that threw, before the wizard
  // closes: a window whose run failed may end without closing.
  std::vector<std::string> leftByFailedRun;

  std::string Shown() const {
    std::string all = out + err + escaped;
    for (const std::string& m : messages) all += m + "\n";
    return all;
  }
};

// The observation travels from the child as length-prefixed fields.
void Put(std::string& s, std::string_view v) {
  const uint64_t n = v.size();
  s.append(reinterpret_cast<const char*>(&n), sizeof n);
  s.append(v);
}

std::string Take(std::string_view& s) {
  uint64_t n = 0;
  if (s.size() < sizeof n) return {};
  std::memcpy(&n, s.data(), sizeof n);
  s.remove_prefix(sizeof n);
  n = std::min<uint64_t>(n, s.size());
  std::string v(s.substr(0, n));
  s.remove_prefix(n);
  return v;
}

void PutList(std::string& s, const std::vector<std::string>& list) {
  Put(s, std::to_string(list.size()));
  for (const std::string& v : list) Put(s, v);
}

std::vector<std::string> TakeList(std::string_view& s) {
  std::vector<std::string> list(std::stoul("0" + Take(s)));
  for (std::string& v : list) v = Take(s);
  return list;
}

std::string Serialize(const Observation& o) {
  std::string s;
  Put(s, std::to_string(o.exit));
  Put(s, o.out);
  Put(s, o.err);
  PutList(s, o.messages);
  Put(s, o.escaped);
  Put(s, std::to_string(o.page));
  PutList(s, o.target);
  Put(s, o.archive ? "1" : "0");
  Put(s, o.archive.value_or(""));
  PutList(s, o.temp);
  PutList(s, o.leftByFailedRun);
  return s;
}

Observation Deserialize(std::string_view s) {
  Observation o;
  o.exit = std::stoi(Take(s));
  o.out = Take(s);
  o.err = Take(s);
  o.messages = TakeList(s);
  o.escaped = Take(s);
  o.page = std::stoi(Take(s));
  o.target = TakeList(s);
  const bool hasArchive = Take(s) == "1";
  const std::string archive = Take(s);
  if (hasArchive) o.archive = archive;
  o.temp = TakeList(s);
  o.leftByFailedRun = TakeList(s);
  return o;
}

// Names below folder, relative to it, sorted; folders end in "/".
std::vector<std::string> NamesBelow(const fs::path& folder, bool recursive) {
  std::vector<std::string> names;
  std::error_code ec;
  if (recursive) {
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      names.push_back(fs::relative(it->path(), folder).string() + (it->is_directory() ? "/" : ""));
  } else {
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
      names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool DropPrivileges() {
  if (::geteuid() != 0) return true;  // permissions already hold for this user
  const gid_t nobody = 65534;
  return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0 && ::geteuid() != 0;
}

bool MountTinyDisk(const fs::path& folder) {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("none", folder.c_str(), "tmpfs", 0, kTinyDisk) == 0;
}

// A database with something in every table the conversion reads: a
// waypoint in WGS 84 and one in a datum defined by its shift and
// ellipsoid, a route over both and a track of 2000 points.
SourceRows Complete() {
  SourceRows sourceRows;
  sourceRows.datums.push_back({I(2), S("Harbour grid"), I(2), -87.5, 98.25, -121.0});
  sourceRows.ellipsoids.push_back({I(2), 6378388.0, 6356911.946});
  sourceRows.types = {{I(1), S("Harbour"), kNull}};
  sourceRows.groups = {{I(1), S("Wadden")}};
  sourceRows.waypoints = {{I(1), I(1), S("Harlingen"), 53.17, 5.41, I(1), I(1)},
                          {I(2), I(1), S("Vlieland"), 53.29, 5.09, I(2), I(1)}};
  sourceRows.routes = {{I(1), S("Tour")}};
  sourceRows.routePoints = {{I(1), I(1)}, {I(1), I(2)}};
  sourceRows.tracks = {{I(1), S("Out")}};
  for (int i = 0; i < 2000; ++i)
    sourceRows.trackData.push_back({I(1), 40000.0 + i / 8640.0, 53.0 + i * 0.001, 5.0 + (i % 2) * 0.01});
  return sourceRows;
}

class BadConditions : public LibraryTest {
protected:
  void SetUp() override {
    // An unprivileged user must reach every folder of the test.
    fs::permissions(dir_.path(), fs::perms::all, fs::perm_options::replace);
    fs::create_directories(temp());
    fs::create_directories(streams());
    fs::permissions(temp(), fs::perms::all);
    fs::permissions(streams(), fs::perms::all);
  }
  void TearDown() override { SetCurrentLanguage(kEnglish); }

  fs::path database() const { return dir_.path() / "gps.mdb"; }
  fs::path target() const { return dir_.path() / "target"; }
  fs::path archive() const { return target() / conv::kArchiveName; }
  fs::path temp() const { return dir_.path() / "temp"; }
  fs::path streams() const { return dir_.path() / "streams"; }

  // Runs body in a child made for the condition, with the earlier archive
  // in the target folder; false (with why) when the condition cannot be made
  // here, false (and a failure) when the child does not end well.
  bool InChild(Condition condition, const std::function<void(Observation&)>& body, Observation& seen,
               std::string& why) {
    fs::remove_all(target());
    if (condition != Condition::NoTargetFolder) {
      fs::create_directories(target());
      fs::permissions(target(), fs::perms::all);
    }
    fs::remove_all(temp());
    fs::create_directories(temp());
    fs::remove(streams() / "out");
    fs::remove(streams() / "err");
    fs::permissions(temp(), fs::perms::all);
    const bool readOnlyTarget = condition == Condition::ReadOnlyTarget;
    const bool readOnlyTemp = condition == Condition::ReadOnlyTemp;

    int fds[2];
    if (::pipe(fds) != 0) {
      ADD_FAILURE() << "no pipe";
      return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      bool ready = true;
      if (condition == Condition::FullTarget) ready = MountTinyDisk(target());
      if (condition == Condition::FullTemp) ready = MountTinyDisk(temp());
      if (ready && fs::is_directory(target())) std::ofstream(archive(), std::ios::binary) << kPreviousArchive;
      const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
      if (ready && readOnlyTarget) fs::permissions(target(), readOnly);
      if (ready && readOnlyTemp) fs::permissions(temp(), readOnly);
      if (ready && (readOnlyTarget || readOnlyTemp)) ready = DropPrivileges();
      if (!ready) ::_exit(77);
      Observation o;
      body(o);
      o.target = NamesBelow(target(), false);
      std::error_code ec;
      if (fs::is_regular_file(archive(), ec)) o.archive = FileBytes(archive());
      o.temp = NamesBelow(temp(), true);
      const std::string bytes = Serialize(o);
      size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
        if (n <= 0) ::_exit(1);
        done += static_cast<size_t>(n);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::error_code ec;
    fs::permissions(target(), fs::perms::all, ec);
    fs::permissions(temp(), fs::perms::all, ec);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
      why = condition == Condition::FullTarget || condition == Condition::FullTemp
                ? "cannot mount a private tmpfs here (needs a mount namespace)"
                : "cannot drop to an unprivileged user";
      return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ADD_FAILURE() << "the child process failed with status " << status;
      return false;
    }
    seen = Deserialize(bytes);
    return true;
  }

  // Makes the database, keeps its bytes in source and runs body in a child
  // under the condition; nullopt when the condition cannot be made here.
  std::optional<Observation> Run(const std::function<void(const fs::path&)>& make, Condition condition,
                                 const std::function<void(Observation&)>& body, std::string& source) {
    fs::remove(database());
    make(database());
    source = FileBytes(database());
    Observation o;
    std::string why;
    if (InChild(condition, body, o, why)) return o;
    if (!why.empty()) notRunHere_.insert(why);
    return std::nullopt;
  }
  void SkipWhatCouldNotRun() {
    if (notRunHere_.empty()) return;
    std::string why;
    for (const std::string& w : notRunHere_) why += (why.empty() ? "" : "; ") + w;
    GTEST_SKIP() << "some cases did not run here: " << why;
  }
  void CheckProgram(bool ownFolders);
  void CheckWizard(bool ownFolders);

  // ankrum3-convert on the test's database, in the child.
  void RunProgram(std::vector<std::string> args, int language, Observation& o) {
    args.insert(args.begin(), {ANKRUM3_CONVERT_PATH, "--language", language == kDutch ? "nl" : "en"});
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int out = ::open((streams() / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      const int err = ::open((streams() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0)
        ::_exit(126);
      std::vector<std::string> env;
      for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.emplace_back(*e);
      env.push_back("TMPDIR=" + temp().string());
      std::vector<char*> argv, envp;
      for (std::string& a : args) argv.push_back(a.data());
      for (std::string& e : env) envp.push_back(e.data());
      argv.push_back(nullptr);
      envp.push_back(nullptr);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    o.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.out = FileBytes(streams() / "out");
    o.err = FileBytes(streams() / "err");
  }

  // The wizard on the test's database, from its start to its end, in the
  // child: database, tracks in WGS 84, target folder, convert. What the run
  // throws is what the window's error dialog would show.
  void RunWizard(int language, Observation& o) {
    setenv("TMPDIR", temp().c_str(), 1);
    SetCurrentLanguage(language);
    WizardView view;
    Recorder recorder;
    conv::WizardSettings settings;
    settings.defaultDatabase = fs::path();
    settings.imagesFolder = ImagesFolder();
    {
      conv::WizardModel model(geodesy(), {view, recorder, recorder, recorder}, settings);
      try {
        model.Start();
        model.ChooseDatabase(database().string());
        model.Next();
        model.SelectDatum(conv::FindDatumEntryByCode(model.datumList(), "WGE"));
        model.Next();
        model.SetTargetFolder(target().string());
        model.Next();
      } catch (const std::exception& e) {
        o.escaped = e.what();
        o.leftByFailedRun = NamesBelow(model.tracksFolder(), true);
      }
      o.page = static_cast<int>(model.currentPage());
      if (model.lastRun()) o.exit = static_cast<int>(model.lastRun()->outcome);
      try {
        model.Close();
      } catch (const std::exception& e) {
        o.escaped += e.what();
      }
    }
    for (const Recorder::Message& m : recorder.messages) o.messages.push_back(m.text);
  }

  // The window as the model sees it; nothing here is checked.
  class WizardView : public conv::WizardView {
  public:
    void ShowPage(const conv::PageView&) override {}
    void FocusControl(conv::FormControl) override {}
    void SetFormEnabled(bool) override {}
    void SetControlEnabled(conv::FormControl, bool) override {}
    void DatabasePathChanged(std::string_view) override {}
    void DatumSelectionChanged(int) override {}
  };

  // What every run must leave: the old database as it was, nothing under
  // TMPDIR, and in the target folder the earlier archive as it was, or a
  // complete new archive when written is true.
  void ExpectLeftBehind(const Observation& o, const std::string& sourceBefore, bool written,
                        bool targetExists = true) {
    EXPECT_EQ(FileBytes(database()), sourceBefore) << "the old database is only read";
    EXPECT_EQ(o.temp, std::vector<std::string>{}) << "nothing is left in the temporary folder";
    if (!targetExists) {
      EXPECT_FALSE(fs::exists(target()));
      return;
    }
    EXPECT_EQ(o.target, std::vector<std::string>{conv::kArchiveName}) << "no partial or temporary archive";
    ASSERT_TRUE(o.archive.has_value());
    if (!written) {
      EXPECT_TRUE(*o.archive == kPreviousArchive) << "the earlier archive is kept";
      return;
    }
    EXPECT_FALSE(*o.archive == kPreviousArchive) << "the earlier archive is replaced";

    const fs::path copy = dir_.path() / "written.a4db";
    std::ofstream(copy, std::ios::binary) << *o.archive;
    const ArchiveRead read = ReadArchive(copy, dir_.path() / "scratch");
    EXPECT_TRUE(read.opened) << "status " << read.status;
  }

  vmtest::TempDir dir_;
  std::set<std::string> notRunHere_;
};

// How a case's database is made.
using Maker = std::function<void(const fs::path& file)>;

Maker Rows(const std::function<void(SourceRows&)>& adjust) {
  return [adjust](const fs::path& file) {
    SourceRows sourceRows = Complete();
    if (adjust) adjust(sourceRows);
    WriteSource(file, sourceRows);
  };
}

Maker Bytes(const std::string& bytes) {
  return [bytes](const fs::path& file) { std::ofstream(file, std::ios::binary) << bytes; };
}

// The complete database cut off after a part of its bytes, inside a page or
// (pageEnd) at the end of the page before.
Maker CutOff(double part, bool pageEnd) {
  return [part, pageEnd](const fs::path& file) {
    WriteSource(file, Complete());
    auto size = static_cast<uintmax_t>(static_cast<double>(fs::file_size(file)) * part);
    if (pageEnd) size -= size % 4096;
    fs::resize_file(file, size);
  };
}

// A Null in one cell of the complete database.
Maker NullIn(std::vector<Row> SourceRows::*table, size_t row, size_t column) {
  return Rows([=](SourceRows& s) { (s.*table).at(row).at(column) = kNull; });
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// One bad condition: how the database is made, the folders, the options,
// the exit status, and what the user reads in each language.
struct Case {
  std::string what;
  Maker make;
  Condition condition = Condition::Normal;
  std::vector<std::string> options;
  int exit = conv::kExitFailed;
  std::vector<std::string> english;  // parts of what the user reads
  std::vector<std::string> dutch;
};

// The library's message for a status, in a language.
std::string LibraryText(int32_t status, int language) {
  const int32_t was = GetCurrentLanguage();
  SetCurrentLanguage(language);
  std::string text = ErrorToStr(status);
  SetCurrentLanguage(was);
  return text;
}

// A Null where a number must be: the message names table, column, row and
// the row's key.
struct NullCell {
  std::vector<Row> SourceRows::*table;
  size_t row, column;
  const char* tableName;
  const char* columnName;
  const char* key;  // the row's key, or empty when the key is the Null
};

std::vector<Case> ProgramCases() {
  const std::string damagedEn = "is damaged or is not an Access database";
  const std::string damagedNl = "is beschadigd of is geen Access-database";
  const std::string notConnected = "Could not connect to the Ankrum Pro 3 database given by you";
  const std::string nietVerbonden = "Er kon geen verbinding worden gemaakt met de door u opgegeven";
  const std::string notOpened = " in the given Ankrum 3 database could not be opened.";
  const std::string nietGeopend = " in de opgegeven Ankrum 3 database kon niet geopend worden.";
  const std::string stoppedEn = "The conversion stopped early";
  const std::string stoppedNl = "De conversie is voortijdig gestopt";
  const std::string failedEn = "The conversion failed: ";
  const std::string failedNl = "De conversie is mislukt: ";
  const std::string datumEn = "Choose the datum with --datum CODE";
  const std::string datumNl = "Kies de datum met --datum CODE";
  const std::string convertedEn = "The database has been converted successfully";
  const std::string convertedNl = "De database is succesvol geconverteerd";
  auto omit = [](std::set<std::string> tables, std::set<std::string> columns = {}) {
    return Rows([=](SourceRows& s) {
      s.omit = tables;
      s.omitColumns = columns;
    });
  };
  std::vector<Case> cases = {
      {"a file that is not an Access database",
       Bytes("waypoints.txt\n"),
       Condition::Normal,
       {},
       conv::kExitFailed,
       {notConnected, damagedEn},
       {nietVerbonden, damagedNl}},
      {"an empty file",
       Bytes(""),
       Condition::Normal,
       {},
       conv::kExitFailed,
       {notConnected, damagedEn},
       {nietVerbonden, damagedNl}},
      {"no table of waypoint types",
       omit({"Waypoint types"}),
       Condition::Normal,
       {},
       conv::kExitFailed,
       {failedEn + "The table Waypoint types" + notOpened},
       {failedNl + "De tabel Waypoint types" + nietGeopend}},
      {"no table of waypoint groups",
       omit({"Waypoint groups"}),
       Condition::Normal,
       {},
       conv::kExitFailed,
       {"The table Waypoint groups" + notOpened},
       {"De tabel Waypoint groups" + nietGeopend}},
      {"no table of waypoints",
       omit({"Waypoints"}),
       Condition::Normal,
       {},
       conv::kExitStepStopped,
       {"The table waypoints" + notOpened, stoppedEn},
       {"De tabel waypoints" + nietGeopend, stoppedNl}},
      {"no table of routes",
       omit({"Routes"}),
       Condition::Normal,
       {},
       conv::kExitFailed,
       {"The table Routes" + notOpened},
       {"De tabel Routes" + nietGeopend}},
      {"no table of tracks",
       omit({"Tracks"}),
       Condition::Normal,
       {},
       conv::kExitStepStopped,
       {"The table Tracks" + notOpened, stoppedEn},
       {"De tabel Tracks" + nietGeopend, stoppedNl}},
      {"no table of ellipsoids",
       omit({"Ellipsoids"}),
       Condition::Normal,
       {},
       conv::kExitFailed,
       {"The table Ellipsoids" + notOpened},
       {"De tabel Ellipsoids" + nietGeopend}},
      {"no table of route points",
       omit({"Route points"}),
       Condition::Normal,
       {},
       conv::kExitStepStopped,
       {"The table route points" + notOpened, stoppedEn},
       {"De tabel route points" + nietGeopend, stoppedNl}},
      {"no table of track points",
       omit({"Track data"}),
       Condition::Normal,
       {},
       conv::kExitStepStopped,
       {"The table Track data" + notOpened, stoppedEn},
       {"De tabel Track data" + nietGeopend, stoppedNl}},
      {"no table of datums, the datum given",
       omit({"Datums"}),
       Condition::Normal,
       {"--datum", "WGE"},
       conv::kExitFailed,
       {"The table Datums" + notOpened},
       {"De tabel Datums" + nietGeopend}},
      {"no System table",
       omit({"System"}),
       Condition::Normal,
       {},
       conv::kExitUsage,
       {"The table System" + notOpened, datumEn},
       {"De tabel System" + nietGeopend, datumNl}},
      {"no latitudes",
       omit({}, {"Waypoints.Latitude"}),
       Condition::Normal,
       {},
       conv::kExitFailed,
       {"Table Waypoints has no column Latitude"},
       {"Tabel Waypoints heeft geen kolom Latitude"}},
      {"no icons of waypoint types",
       omit({}, {"Waypoint types.Icon"}),
       Condition::Normal,
       {},
       conv::kExitFailed,
       {"Table Waypoint types has no column Icon (Type 1)"},
       {"Tabel Waypoint types heeft geen kolom Icon (Type 1)"}},
      {"no dates of track points",
       omit({}, {"Track data.Date"}),
       Condition::Normal,
       {},
       conv::kExitFailed,
       {"Table Track data has no column Date"},
       {"Tabel Track data heeft geen kolom Date"}},
      {"no GPS datum",
       Rows([](SourceRows& s) { s.system[0][0] = kNull; }),
       Condition::Normal,
       {},
       conv::kExitUsage,
       {datumEn},
       {datumNl}},
      {"a description of 300 characters",
       Rows([](SourceRows& s) {
         s.memoDescriptions = true;
         s.waypoints[1][2] = S(std::string(300, 'w'));
       }),
       Condition::Normal,
       {},
       conv::kExitFailed,
       {failedEn + "Table Waypoints, column Description, row 2: " + LibraryText(0xA0028, kEnglish) +
        " (Waypoint 2)"},
       {failedNl + "Tabel Waypoints, kolom Description, rij 2: " + LibraryText(0xA0028, kDutch) +
        " (Waypoint 2)"}},
      {"no target folder",
       Rows({}),
       Condition::NoTargetFolder,
       {},
       conv::kExitFailed,
       {"The target folder", "does not exist."},
       {"De doelmap", "bestaat niet."}},
      {"a read-only target folder",
       Rows({}),
       Condition::ReadOnlyTarget,
       {},
       conv::kExitFailed,
       {failedEn + "The archive ", "Ankrum3.a4db cannot be written: " + LibraryText(0x10005, kEnglish)},
       {failedNl + "Het archief ",
        "Ankrum3.a4db kan niet worden geschreven: " + LibraryText(0x10005, kDutch)}},
      {"a full disk",
       Rows({}),
       Condition::FullTarget,
       {},
       conv::kExitFailed,
       {failedEn + "The archive ", "Ankrum3.a4db cannot be written: " + LibraryText(0x20, kEnglish)},
       {failedNl + "Het archief ", "Ankrum3.a4db kan niet worden geschreven: " + LibraryText(0x20, kDutch)}},
      {"a read-only temporary folder",
       Rows({}),
       Condition::ReadOnlyTemp,
       {},
       conv::kExitFailed,
       {failedEn, "temporary folder"},
       {failedNl, "tijdelijke map"}},
      {"a read-only temporary folder, tracks left out",
       Rows({}),
       Condition::ReadOnlyTemp,
       {"--no-tracks"},
       conv::kExitSuccess,
       {convertedEn},
       {convertedNl}},
      {"a full temporary folder",
       Rows({}),
       Condition::FullTemp,
       {},
       conv::kExitFailed,
       {failedEn + "The track file ",
        "Ankrum3Track (1).trk cannot be written: " + LibraryText(0x20, kEnglish)},
       {failedNl + "Het trajectbestand ",
        "Ankrum3Track (1).trk kan niet worden geschreven: " + LibraryText(0x20, kDutch)}},
      {"a sound database", Rows({}), Condition::Normal, {}, conv::kExitSuccess, {convertedEn}, {convertedNl}},
  };
  for (double part : {0.1, 0.5, 0.9}) {
    for (bool pageEnd : {false, true}) {
      cases.push_back({"a database cut off at " + std::to_string(static_cast<int>(part * 100)) + "%" +
                           (pageEnd ? ", at a page's end" : ""),
                       CutOff(part, pageEnd),
                       Condition::Normal,
                       {},
                       conv::kExitFailed,
                       {notConnected, damagedEn},
                       {nietVerbonden, damagedNl}});
    }
  }
  const NullCell nulls[] = {
      {&SourceRows::waypoints, 1, 1, "Waypoints", "Type", "Waypoint 2"},
      {&SourceRows::waypoints, 1, 3, "Waypoints", "Latitude", "Waypoint 2"},
      {&SourceRows::waypoints, 1, 4, "Waypoints", "Longitude", "Waypoint 2"},
      {&SourceRows::waypoints, 1, 5, "Waypoints", "Datum", "Waypoint 2"},
      {&SourceRows::waypoints, 1, 6, "Waypoints", "Group", "Waypoint 2"},
      {&SourceRows::routePoints, 1, 0, "Route points", "Route", ""},
      {&SourceRows::routePoints, 1, 1, "Route points", "Waypoint", "Route 1"},
      {&SourceRows::tracks, 0, 0, "Tracks", "Track", ""},
      {&SourceRows::trackData, 5, 1, "Track data", "Date", "Track 1"},
      {&SourceRows::trackData, 5, 2, "Track data", "Latitude", "Track 1"},
      {&SourceRows::trackData, 5, 3, "Track data", "Longitude", "Track 1"},
      {&SourceRows::datums, 1, 2, "Datums", "Ellipse", "Datum 2"},
      {&SourceRows::datums, 1, 3, "Datums", "x", "Datum 2"},
      {&SourceRows::datums, 1, 4, "Datums", "y", "Datum 2"},
      {&SourceRows::datums, 1, 5, "Datums", "z", "Datum 2"},
      {&SourceRows::ellipsoids, 1, 1, "Ellipsoids", "Majoraxis", "Ellipse 2"},
      {&SourceRows::ellipsoids, 1, 2, "Ellipsoids", "Minoraxis", "Ellipse 2"},
  };
  for (const NullCell& n : nulls) {
    const std::string row = std::to_string(n.row + 1);
    const std::string key = *n.key != '\0' ? std::string(" (") + n.key + ")" : "";
    cases.push_back({std::string("a Null in ") + n.tableName + "." + n.columnName,
                     NullIn(n.table, n.row, n.column),
                     Condition::Normal,
                     {},
                     conv::kExitFailed,
                     {failedEn + "Table " + n.tableName + ", column " + n.columnName + ", row " + row +
                      ": Null cannot be read as a number" + key + "\nNothing was written."},
                     {failedNl + "Tabel " + n.tableName + ", kolom " + n.columnName + ", rij " + row +
                      ": Null kan niet als getal worden gelezen" + key + "\nEr is niets geschreven."}});
  }
  return cases;
}

void BadConditions::CheckProgram(bool ownFolders) {
  for (const Case& k : ProgramCases()) {
    if (NeedsFoldersOfItsOwn(k.condition) != ownFolders) continue;
    for (int language : {kEnglish, kDutch}) {
      SCOPED_TRACE(k.what + (language == kDutch ? " (nl)" : " (en)"));
      std::vector<std::string> args = {"-o", target().string()};
      args.insert(args.end(), k.options.begin(), k.options.end());
      args.push_back(database().string());
      std::string source;
      const std::optional<Observation> o = Run(
          k.make, k.condition, [&](Observation& seen) { RunProgram(args, language, seen); }, source);
      if (!o) continue;
      EXPECT_EQ(o->exit, k.exit) << o->err;
      for (const std::string& part : language == kDutch ? k.dutch : k.english)
        EXPECT_TRUE(Contains(o->err + o->out, part)) << "missing: " << part << "\n" << o->err << o->out;
      ExpectLeftBehind(*o, source, k.exit == conv::kExitSuccess || k.exit == conv::kExitStepStopped,
                       k.condition != Condition::NoTargetFolder);
    }
  }
  SkipWhatCouldNotRun();
}

TEST_F(BadConditions, TheProgramOnDamagedAndIncompleteDatabases) { CheckProgram(false); }
TEST_F(BadConditions, TheProgramWithFoldersItCannotUse) { CheckProgram(true); }

// The wizard: the same conditions, told through its message boxes, its page
// checks and the exceptions that reach the window.
struct WizardCase {
  std::string what;
  Maker make;
  Condition condition = Condition::Normal;
  int outcome = -1;                                      // the run's outcome; -1 when none ended
  conv::WizardPage page = conv::WizardPage::Converting;  // where the wizard stands at the end
  std::vector<std::string> english;                      // parts of what the user is shown
  std::vector<std::string> dutch;
};

std::vector<WizardCase> WizardCases() {
  const int converted = static_cast<int>(conv::RunOutcome::Converted);
  const int stopped = static_cast<int>(conv::RunOutcome::StepStopped);
  const int notConnected = static_cast<int>(conv::RunOutcome::NotConnected);
  const std::vector<std::string> connectEn = {"Could not connect to the Ankrum Pro 3 database given by you"};
  const std::vector<std::string> connectNl = {
      "Er kon geen verbinding worden gemaakt met de door u opgegeven"};
  const std::vector<std::string> diskFullEn = {"Ankrum3.a4db cannot be written: " +
                                               LibraryText(0x20, kEnglish)};
  const std::vector<std::string> diskFullNl = {"Ankrum3.a4db kan niet worden geschreven: " +
                                               LibraryText(0x20, kDutch)};
  return {
      {"a file that is not an Access database", Bytes("waypoints.txt\n"), Condition::Normal, notConnected,
       conv::WizardPage::Converting, connectEn, connectNl},
      {"a database cut off", CutOff(0.5, false), Condition::Normal, notConnected,
       conv::WizardPage::Converting, connectEn, connectNl},
      {"no table of waypoint types",
       Rows([](SourceRows& s) { s.omit = {"Waypoint types"}; }),
       Condition::Normal,
       -1,
       conv::WizardPage::Converting,
       {"The table Waypoint types in the given Ankrum 3 database could not be opened."},
       {"De tabel Waypoint types in de opgegeven Ankrum 3 database kon niet geopend worden."}},
      {"no table of waypoints",
       Rows([](SourceRows& s) { s.omit = {"Waypoints"}; }),
       Condition::Normal,
       stopped,
       conv::WizardPage::Database,
       {"The table waypoints in the given"},
       {"De tabel waypoints in de opgegeven"}},
      {"a Null latitude",
       NullIn(&SourceRows::waypoints, 1, 3),
       Condition::Normal,
       -1,
       conv::WizardPage::Converting,
       {"Table Waypoints, column Latitude, row 2: Null cannot be read as a number (Waypoint 2)"},
       {"Tabel Waypoints, kolom Latitude, rij 2: Null kan niet als getal worden gelezen (Waypoint 2)"}},
      {"a description of 300 characters",
       Rows([](SourceRows& s) {
         s.memoDescriptions = true;
         s.waypoints[0][2] = S(std::string(300, 'w'));
       }),
       Condition::Normal,
       -1,
       conv::WizardPage::Converting,
       {"Table Waypoints, column Description, row 1: " + LibraryText(0xA0028, kEnglish)},
       {"Tabel Waypoints, kolom Description, rij 1: " + LibraryText(0xA0028, kDutch)}},
      {"no target folder",
       Rows({}),
       Condition::NoTargetFolder,
       -1,
       conv::WizardPage::Target,
       {"No target folder specified."},
       {"Geen doellocatie opgegeven."}},
      {"a read-only target folder",
       Rows({}),
       Condition::ReadOnlyTarget,
       -1,
       conv::WizardPage::Converting,
       {"Ankrum3.a4db cannot be written: " + LibraryText(0x10005, kEnglish)},
       {"Ankrum3.a4db kan niet worden geschreven: " + LibraryText(0x10005, kDutch)}},
      {"a full disk", Rows({}), Condition::FullTarget, -1, conv::WizardPage::Converting, diskFullEn,
       diskFullNl},
      // The tracks folder is made when the wizard starts; without it the
      // wizard does not start.
      {"a read-only temporary folder",
       Rows({}),
       Condition::ReadOnlyTemp,
       -1,
       conv::WizardPage::Database,
       {"No folder for the track files can be made in the temporary folder", "Set TMPDIR"},
       {"In de tijdelijke map", "kan geen map voor de trajectbestanden worden gemaakt"}},
      {"a full temporary folder",
       Rows({}),
       Condition::FullTemp,
       -1,
       conv::WizardPage::Converting,
       {"Ankrum3Track (1).trk cannot be written: " + LibraryText(0x20, kEnglish)},
       {"Ankrum3Track (1).trk kan niet worden geschreven: " + LibraryText(0x20, kDutch)}},
      {"a sound database",
       Rows({}),
       Condition::Normal,
       converted,
       conv::WizardPage::Database,
       {"The database has been converted successfully"},
       {"De database is succesvol geconverteerd"}},
  };
}

void BadConditions::CheckWizard(bool ownFolders) {
  for (const WizardCase& k : WizardCases()) {
    if (NeedsFoldersOfItsOwn(k.condition) != ownFolders) continue;
    for (int language : {kEnglish, kDutch}) {
      SCOPED_TRACE(k.what + (language == kDutch ? " (nl)" : " (en)"));
      std::string source;
      const std::optional<Observation> o = Run(
          k.make, k.condition, [&](Observation& seen) { RunWizard(language, seen); }, source);
      if (!o) continue;
      EXPECT_EQ(o->exit, k.outcome) << o->Shown();
      EXPECT_EQ(o->page, static_cast<int>(k.page)) << o->Shown();
      EXPECT_EQ(o->leftByFailedRun, std::vector<std::string>{}) << "a failed run leaves no track file";
      for (const std::string& part : language == kDutch ? k.dutch : k.english)
        EXPECT_TRUE(Contains(o->Shown(), part)) << "missing: " << part << "\n" << o->Shown();
      const bool written = k.outcome == static_cast<int>(conv::RunOutcome::Converted) ||
                           k.outcome == static_cast<int>(conv::RunOutcome::StepStopped);
      ExpectLeftBehind(*o, source, written, k.condition != Condition::NoTargetFolder);
    }
  }
  SkipWhatCouldNotRun();
}

TEST_F(BadConditions, TheWizardOnDamagedAndIncompleteDatabases) { CheckWizard(false); }
TEST_F(BadConditions, TheWizardWithFoldersItCannotUse) { CheckWizard(true); }

}  // namespace
