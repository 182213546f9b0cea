// The start-up routine inside one process: the version record, the
// command-line cases, the languages, the program information, the folders
// and the timer check.
#include "startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "report_file.h"
#include "startup_test_support.h"
#include "version_number.h"

namespace {

// Keeps every message the routine shows, in order, and answers each with OK, so a test can check
// the text, type and buttons afterwards without any dialog waiting for input.
class RecordedMessages : public conv::MessagePresenter {
public:
  conv::ModalResult ShowMessage(std::string_view text, conv::MessageType type, uint32_t buttons) override {
    shown.push_back({std::string(text), type, buttons});
    return conv::kButtonOK;
  }
  struct Shown {
    std::string text;
    conv::MessageType type;
    uint32_t buttons;
  };
  std::vector<Shown> shown;
};

// Keeps a copy of each error dialog's data together with the language that was current at the
// moment it was shown; the Dutch report test uses this to see that the routine switched to the
// report's language before showing it.
class RecordedReports : public conv::ErrorReportPresenter {
public:
  void ShowErrorReport(const conv::ErrorDialogData& data) override {
    shown.push_back(data);
    languageWhenShown = GetCurrentLanguage();
  }
  std::vector<conv::ErrorDialogData> shown;
  int32_t languageWhenShown = 0;
};

// A captured stream for the version line.
class CapturedOutput {
public:
  // std::tmpfile gives an anonymous read-write stream that is removed when closed, so captured
  // version lines leave no file in the test folder.
  CapturedOutput() : file_(std::tmpfile()) {}
  ~CapturedOutput() { std::fclose(file_); }
  std::FILE* get() const { return file_; }
  std::string text() const {
    std::string out;
    // Rewinds first because the routine writes at the current end; reading from position zero
    // returns everything written so far, and a second call returns the same text again.
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
    return out;
  }

private:
  std::FILE* file_;
};

// Each test gets a fresh library binding, TMPDIR pointing at its own folder, and one available
// language with English current; TearDown writes the saved language state back before the binding
// is released, so later tests start the same way.
class StartupTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Built here rather than as a plain member, so TearDown can release it with reset while the
    // rest of the fixture still lives.
    library.emplace();
    savedLanguage = GetCurrentLanguage();
    savedAvailable = GetAvailableLanguages();
    SetAvailableLanguages(1);
    SetCurrentLanguage(kLangEnglish);
  }
  void TearDown() override {
    SetAvailableLanguages(savedAvailable);
    SetCurrentLanguage(savedLanguage);
    library.reset();
  }

  // Points every side effect at the fixture: messages and reports go to the recorders, the version
  // line to the captured stream, environment lookups to the map, and the executable path to the
  // probe, whose record gives the product name Startup Probe and version 1.0.1.0.
  conv::StartupSettings Settings() {
    conv::StartupSettings s;
    s.messages = &messages;
    s.errorReports = &reports;
    s.executablePath = STARTUP_PROBE_PATH;
    s.versionOutput = output.get();
    // A name missing from the map yields nullopt, the same as an unset variable; tests that need
    // HOME fill environment before running a routine.
    s.environment = [this](const std::string& name) -> std::optional<std::string> {
      const auto it = environment.find(name);
      return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    // The first action returns false for any string and the second does nothing, so no
    // program-information side effect reaches the test.
    s.progInfoActions = {[](const std::string&) { return false; }, [] {}};
    return s;
  }

  // Runs a fresh routine with the arguments; false when it ends the program.
  bool Run(std::vector<std::string_view> args, int* exitCode = nullptr) {
    // A new routine is built and destroyed on each call, so nothing from an earlier call carries
    // over; exitCode is read before it goes out of scope.
    conv::StartupRoutine startup(Settings());
    const bool goOn = startup.Run(args);
    if (exitCode != nullptr) *exitCode = startup.exitCode();
    return goOn;
  }

  // Writes a report into the temp folder under a fixed name and then appends raw bytes, so a test
  // can produce a file that starts as a valid report but is longer.
  std::string WriteReport(const conv::ReportFileData& data, const std::string& extra = "") {
    const std::string path = temp.folder() + "rtl00A1.tmp";
    conv::WriteReportFile(path, data);
    // Opening in append mode after WriteReportFile has finished places extra behind the report's
    // last byte; an empty extra leaves the file as written.
    std::ofstream(path, std::ios::binary | std::ios::app) << extra;
    return path;
  }

  // Optional, so the binding lives only between SetUp and TearDown instead of for the fixture's
  // whole lifetime.
  std::optional<conv::LibraryBinding> library;
  // Filled in SetUp from the library and written back in TearDown.
  int32_t savedLanguage = 1, savedAvailable = 1;
  // Constructed with the fixture, before SetUp runs, so TMPDIR already points at the fresh folder
  // when the binding is created and when the routine later asks for the temp folder.
  startup_test::TempFolderScope temp;
  RecordedMessages messages;
  RecordedReports reports;
  CapturedOutput output;
  std::map<std::string, std::string> environment;
};

TEST_F(StartupTest, VersionOptionsEndWithThePackedVersion) {
  for (const char* option : {"-v", "-V", "-d", "-D"}) {
    // A fresh stream per option, so each line is checked alone instead of being appended to the
    // previous one.
    CapturedOutput fresh;
    conv::StartupSettings s = Settings();
    s.versionOutput = fresh.get();
    conv::StartupRoutine startup(s);
    const std::vector<std::string_view> args = {option, "ignored"};
    EXPECT_FALSE(startup.Run(args)) << option;
    EXPECT_EQ(startup.exitCode(), 0x01000100) << option;
    EXPECT_EQ(fresh.text(), "1.0.1.0 0x01000100\n") << option;
    EXPECT_EQ(startup.progInfo(), nullptr);  // nothing else ran
  }
  // The language setup of a normal start did not happen: the count is still the one SetUp left.
  EXPECT_EQ(GetAvailableLanguages(), 1);
  EXPECT_TRUE(messages.shown.empty());
}

// Every form of -exception without a readable report ends with code 0 and shows nothing: no path,
// a missing file, an empty path and a folder. The option matches in any letter case.
TEST_F(StartupTest, ExceptionWithoutAReportEndsQuietly) {
  const std::string folder = temp.dir().str();
  for (const std::vector<std::string_view>& args : {std::vector<std::string_view>{"-exception"},
                                                    {"-EXCEPTION", "/nonexistent/rtl0000.tmp"},
                                                    {"-Exception", ""},
                                                    {"-exception", folder}}) {
    int code = -1;
    EXPECT_FALSE(Run(args, &code)) << args.size();
    EXPECT_EQ(code, 0);
  }
  EXPECT_TRUE(reports.shown.empty());
  EXPECT_EQ(output.text(), "");
  // Passing the folder itself as the report path must not delete it.
  EXPECT_TRUE(std::filesystem::exists(folder));
}

// A report written in Dutch is shown in Dutch; the program line and executable path come from the
// routine, every other field from the file, and the file is gone afterwards.
TEST_F(StartupTest, ExceptionShowsTheReportInItsLanguageAndDeletesIt) {
  conv::ReportFileData data;
  data.language = kLangDutch;
  data.exceptionName = "Access violation";
  data.message = "Access violation writing at $00000010";
  data.logText = "LOG\r\n";
  data.errorLogPath = temp.folder() + "Startup Probe errorlog.errlog";
  data.reportAddress = "error-reports@ankrum-converter.example";
  const std::string path = WriteReport(data);
  int code = -1;
  EXPECT_FALSE(Run({"-exception", path}, &code));
  EXPECT_EQ(code, 0);
  ASSERT_EQ(reports.shown.size(), 1u);
  const conv::ErrorDialogData& d = reports.shown[0];
  EXPECT_EQ(d.programLine, "Startup Probe 1.0.1.0");
  EXPECT_EQ(d.executablePath, STARTUP_PROBE_PATH);
  EXPECT_EQ(d.exceptionName, data.exceptionName);
  EXPECT_EQ(d.message, data.message);
  EXPECT_EQ(d.logText, data.logText);
  EXPECT_EQ(d.errorLogPath, data.errorLogPath);
  EXPECT_EQ(d.reportAddress, data.reportAddress);
  // Recorded inside ShowErrorReport, so this is the language at the moment of display, not after
  // Run returned.
  EXPECT_EQ(reports.languageWhenShown, kLangDutch);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(StartupTest, ExceptionNeverDeletesAFileThatIsNotExactlyAReport) {
  conv::ReportFileData data;
  data.exceptionName = "E";
  // A report followed by more bytes is shown, and kept.
  const std::string longer = WriteReport(data, "more");
  EXPECT_FALSE(Run({"-exception", longer}));
  EXPECT_EQ(reports.shown.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(longer));
  // A file that is no report raises its stream message and is kept.
  const std::string other = temp.folder() + "notes.txt";
  std::ofstream(other) << "Dear diary, today the converter";
  // The read fails with the stream's own message, which escapes Run as EReportFileError instead of
  // ending quietly as a missing file does.
  try {
    Run({"-exception", other});
    ADD_FAILURE() << "read a text file as a report";
  } catch (const conv::EReportFileError& e) {
    EXPECT_STREQ(e.what(),
                 "StreamReadStr: Length of string exceeds amount of bytes that are left in the stream.");
  }
  EXPECT_TRUE(std::filesystem::exists(other));
}

// Arguments that are neither a version option nor exactly -exception let the program go on;
// -version and -exceptions differ from those options only by a suffix. Each run registers its
// program information as the callback's user data, builds the error-log path from TMPDIR and the
// product name, and makes English and Dutch available with Dutch current.
TEST_F(StartupTest, OtherParametersAreIgnoredAndTheProgramGoesOn) {
  // The environment lookup sees only HOME, set to the test's folder.
  environment = {{"HOME", temp.dir().str()}};
  for (const std::vector<std::string_view>& args :
       {std::vector<std::string_view>{}, {"--unknown"}, {"gps.mdb"}, {"-version"}, {"-exceptions", "x"}}) {
    conv::StartupRoutine startup(Settings());
    EXPECT_TRUE(startup.Run(args)) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(startup.exitCode(), 0);
    ASSERT_NE(startup.progInfo(), nullptr);
    EXPECT_EQ(ExceptionHandlerGet()->GetCallback()->userData, startup.progInfo());
    EXPECT_EQ(startup.progInfo()->reportAddress(), conv::kErrorReportAddress);
    EXPECT_EQ(startup.errorLogPath(), temp.folder() + "Startup Probe errorlog.errlog");
    EXPECT_EQ(startup.progInfo()->errorLogPath(), startup.errorLogPath());
    EXPECT_EQ(startup.programLine(), "Startup Probe 1.0.1.0");
    EXPECT_EQ(startup.version().fileVersion, "1.0.1.0");
    // English and Dutch, and Dutch is current.
    EXPECT_EQ(GetAvailableLanguages(), conv::kEnglishAndDutch);
    EXPECT_EQ(GetCurrentLanguage(), kLangDutch);
    // English is set again so that the next argument list starts from English, and each Dutch
    // result comes from that run.
    SetCurrentLanguage(kLangEnglish);
  }
  EXPECT_EQ(ExceptionHandlerGet()->GetCallback()->callback, nullptr);  // each routine unregistered
  EXPECT_EQ(output.text(), "");
}

// With one available language the routine leaves English current, instead of switching to Dutch as
// it does with the default setting in the previous test.
TEST_F(StartupTest, OneLanguageStaysWithoutTheDefault) {
  conv::StartupSettings s = Settings();
  s.availableLanguages = 1;
  conv::StartupRoutine startup(s);
  EXPECT_TRUE(startup.Run({}));
  EXPECT_EQ(GetCurrentLanguage(), kLangEnglish);
}

// A failing timer check shows one error message with an OK button and ends with
// kExitNoHighResTimer; the injected check leaves the library's own answer unchanged, and that
// answer stays true.
TEST_F(StartupTest, NoHighResolutionTimerShowsItsMessageAndEnds) {
  conv::StartupSettings s = Settings();
  s.highResolutionTimerAvailable = [] { return false; };
  conv::StartupRoutine startup(s);
  EXPECT_FALSE(startup.Run({}));
  EXPECT_EQ(startup.exitCode(), conv::kExitNoHighResTimer);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "High resolution timer not available.");
  EXPECT_EQ(messages.shown[0].type, conv::MessageType::Error);
  EXPECT_EQ(messages.shown[0].buttons, conv::kButtonOK);
  EXPECT_TRUE(conv::HighResolutionTimerAvailable());
}

// /proc/self/exe is the test binary; lacking a version record, Run throws EProgInitError instead
// of returning false.
TEST_F(StartupTest, AnExecutableWithoutVersionRecordCannotStart) {
  conv::StartupSettings s = Settings();
  s.executablePath = "/proc/self/exe";  // the test program carries none
  conv::StartupRoutine startup(s);
  try {
    startup.Run({});
    ADD_FAILURE() << "started without a version record";
  } catch (const conv::EProgInitError& e) {
    EXPECT_STREQ(e.what(), "File version info is not included in application.");
  }
}

// A nonzero status fails with the same message whatever the texts; with status 0, an empty product
// name or file version is named in its own message, and a version part above 255 gives the
// parser's message.
TEST(ProgramVersion, TheVersionRecordsRules) {
  const conv::ProgramVersion ok = conv::ProgramVersionFrom(0, "Ankrum", "1.0.1.0");
  EXPECT_EQ(ok.packed, 0x01000100u);
  EXPECT_EQ(ok.productName, "Ankrum");
  const struct {
    int32_t status;
    const char* product;
    const char* version;
    const char* message;
  } failures[] = {
      {0x50000, "", "", "File version info is not included in application."},
      {0x50001, "", "1.0", "File version info is not included in application."},
      {0x50002, "Ankrum", "", "File version info is not included in application."},
      {0, "", "1.0", "The entry \"ProductName\" of the application's version info is empty; it must be set."},
      {0, "Ankrum", "",
       "The entry \"FileVersion\" of the application's version info is empty; it must be set."},
      {0, "Ankrum", "1.0.256", "SetVersionStr: Invalid version number."},
  };
  for (const auto& f : failures) {
    try {
      conv::ProgramVersionFrom(f.status, f.product, f.version);
      ADD_FAILURE() << f.message;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), f.message);
    }
  }
  // Reads the record from the probe binary that is built with the tests.
  const conv::ProgramVersion probe = conv::ReadProgramVersion(STARTUP_PROBE_PATH);
  EXPECT_EQ(probe.productName, "Startup Probe");
  EXPECT_EQ(probe.packed, 0x01000100u);
}

// Blanks and tabs around the product name are trimmed before " errorlog.errlog" is appended; the
// folder is used as given, trailing slash included.
TEST(ProgramVersion, ErrorLogPathTrimsTheProductName) {
  EXPECT_EQ(conv::ErrorLogPath("/tmp/", " \tAnkrum Pro 3 Database Converter  "),
            "/tmp/Ankrum Pro 3 Database Converter errorlog.errlog");
}

// First with HOME alone, then with XDG variables, a user-dirs.dirs file and WINEPREFIX; absent or
// invalid entries fall back to defaults under HOME.
TEST(ProgramFolders, FollowTheXdgRules) {
  vmtest::TempDir home;
  std::map<std::string, std::string> env = {{"HOME", home.str()}};
  auto lookup = [&env](const std::string& name) -> std::optional<std::string> {
    const auto it = env.find(name);
    return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  conv::ProgramFolders f = conv::FindProgramFolders("/opt/ankrum/bin/AnkrumPro3DBConvert", lookup);
  // The executable's folder with a trailing slash; a bare name without a slash gives an empty
  // program folder, as the second lookup shows.
  EXPECT_EQ(f.program, "/opt/ankrum/bin/");
  EXPECT_EQ(f.appData, home.str() + "/.local/share/");
  EXPECT_EQ(f.commonAppData, "/usr/local/share/");
  EXPECT_EQ(f.desktop, home.str() + "/Desktop/");
  EXPECT_EQ(f.documents, home.str() + "/Documents/");
  EXPECT_EQ(f.commonDocuments, home.str() + "/Public/");
  EXPECT_EQ(f.favourites, "");
  EXPECT_EQ(f.programFiles, "");  // no Wine prefix
  // The temp folder depends on the environment, so only its trailing slash is checked.
  EXPECT_EQ(f.temp.back(), '/');

  std::filesystem::create_directories(home.path() / "conf");
  // A value starting with $HOME is taken relative to HOME, a relative value is ignored so Public
  // stays the default, and a later line for the same key overrides an earlier one even with
  // leading blanks.
  std::ofstream(home.path() / "conf" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                            "XDG_DESKTOP_DIR=\"$HOME/Bureaublad\"\n"
                                                            "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n"
                                                            "XDG_PUBLICSHARE_DIR=\"relative/ignored\"\n"
                                                            "  XDG_DOCUMENTS_DIR=\"$HOME/Documenten\"\n";
  std::filesystem::create_directories(home.path() / "prefix" / "drive_c" / "Program Files");
  env["XDG_CONFIG_HOME"] = home.str() + "/conf";
  env["XDG_DATA_HOME"] = home.str() + "/data";
  // The relative entry is skipped and the first absolute one, /usr/share, becomes the common data
  // folder.
  env["XDG_DATA_DIRS"] = "relative:/usr/share:/opt/share";
  // A prefix whose drive_c holds Program Files gives that folder.
  env["WINEPREFIX"] = home.str() + "/prefix";
  f = conv::FindProgramFolders("AnkrumPro3DBConvert", lookup);
  EXPECT_EQ(f.program, "");
  EXPECT_EQ(f.appData, home.str() + "/data/");
  EXPECT_EQ(f.commonAppData, "/usr/share/");
  EXPECT_EQ(f.desktop, home.str() + "/Bureaublad/");
  EXPECT_EQ(f.documents, home.str() + "/Documenten/");  // the last line wins
  EXPECT_EQ(f.commonDocuments, home.str() + "/Public/");
  EXPECT_EQ(f.programFiles, home.str() + "/prefix/drive_c/Program Files/");
  EXPECT_EQ(conv::ProgramFilesFolder(lookup), f.programFiles);

  // A relative XDG_DATA_HOME is ignored and the default under HOME comes back.
  env["XDG_DATA_HOME"] = "not/absolute";
  EXPECT_EQ(conv::FindProgramFolders("/x", lookup).appData, home.str() + "/.local/share/");
}

}  // namespace
