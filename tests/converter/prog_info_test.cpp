// The program information object and its exception callback: the log, the
// report file, the restart, the end of the process, and that it runs once.
#include "prog_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "report_file.h"
#include "startup_test_support.h"
#include "vmlib/languages.h"

namespace {

using startup_test::ThisThread;

// Fixture for the program information tests: each test gets a library binding, the library's
// exception handler and a temporary folder, and the current language is restored afterwards
// because several tests change it.
class ProgInfoTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The binding is created before any other library call in SetUp and is reset last in TearDown,
    // after the language is restored, so the library is alive for every call a test makes.
    library.emplace();
    handler = ExceptionHandlerGet();
    // A failed ASSERT in SetUp stops the test before its body runs, so test bodies may use handler
    // without checking it for null.
    ASSERT_NE(handler, nullptr);
    savedLanguage = GetCurrentLanguage();
  }
  void TearDown() override {
    SetCurrentLanguage(savedLanguage);
    library.reset();
  }

  // Actions that record what the callback asked for; the report file is
  // read when the restart is asked for, as the new instance would.
  conv::ProgInfoActions Recording(bool restartStarts = true) {
    // The restart step reads the report file while it is being called, because the tests expect
    // the file to be gone once a restart reports that it did not start. The bool it returns is
    // what TProgInfo receives as the outcome of the restart.
    return {[this, restartStarts](const std::string& file) {
              steps.push_back("restart");
              reportFiles.push_back(file);
              reports.push_back(conv::ReadReportFile(file));
              return restartStarts;
            },
            [this] { steps.push_back("terminate"); }};
  }

  // Captures an exception for this thread, as the library does for a fault.
  void Capture(const char* name, const char* message) {
    // Lengths are counted with strlen, so name and message must be NUL-terminated; both Str
    // objects are deleted right after the capture.
    Str* n = StrCreate(name, static_cast<int32_t>(strlen(name)));
    Str* m = StrCreate(message, static_cast<int32_t>(strlen(message)));
    handler->CaptureCurrent(n, m);
    StrDelete(n);
    StrDelete(m);
  }

  // Held in an optional so that SetUp and TearDown decide when the binding is made and when it is
  // destroyed.
  std::optional<conv::LibraryBinding> library;
  CExceptionHandler* handler = nullptr;
  // SetUp overwrites this, so 1 is only the value before SetUp runs.
  int32_t savedLanguage = 1;
  // The tests expect report files under temp.folder() and check the folder is empty when nothing
  // should be left there.
  startup_test::TempFolderScope temp;
  // Filled by the Recording actions in call order; reportFiles and reports get one entry for each
  // restart.
  std::vector<std::string> steps;
  std::vector<std::string> reportFiles;
  std::vector<conv::ReportFileData> reports;
};

// Read in binary mode so the CR LF line ends in the log stay as written.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ProgInfoTest, AReportedExceptionIsLoggedHandedOnAndEndsTheProgram) {
  conv::TProgInfo info("Probe", conv::kConverterGuid, handler, Recording());
  const std::string logPath = temp.folder() + "Probe errorlog.errlog";
  info.SetErrorLogPath(logPath);
  info.SetReportAddress("error-reports@ankrum-converter.example");
  // The language is set after construction, and the report is expected to carry it, so the
  // language is taken when the exception is reported.
  SetCurrentLanguage(kLangDutch);

  Capture("EProbe", "It's broken");
  // Report runs the callback before it returns: both the restart and the terminate step are
  // already recorded on the next line.
  handler->Report(ThisThread());

  EXPECT_EQ(steps, (std::vector<std::string>{"restart", "terminate"}));
  ASSERT_EQ(reports.size(), 1u);
  const std::string file = std::filesystem::path(reportFiles[0]).filename().string();
  EXPECT_EQ(reportFiles[0], temp.folder() + file);
  // The report file is named with an "rtl" prefix and a ".tmp" extension and lies directly in the
  // temporary folder.
  EXPECT_EQ(file.rfind("rtl", 0), 0u);
  EXPECT_EQ(file.substr(file.size() - 4), ".tmp");
  const conv::ReportFileData& r = reports[0];
  EXPECT_EQ(r.language, kLangDutch);
  EXPECT_EQ(r.exceptionName, "EProbe");
  EXPECT_EQ(r.message, "It's broken");
  EXPECT_NE(r.logText.find("  Exception   = EProbe\r\n"), std::string::npos);
  // In the log text the message is quoted with single quotes and its apostrophe doubled.
  EXPECT_NE(r.logText.find("  Message     = 'It''s broken'\r\n"), std::string::npos);
  EXPECT_EQ(r.errorLogPath, logPath);
  EXPECT_EQ(r.reportAddress, "error-reports@ankrum-converter.example");
  // The log file holds the same text, newest first.
  EXPECT_EQ(Slurp(logPath).substr(0, r.logText.size()), r.logText);
  EXPECT_TRUE(info.exceptionHandled());

  // A second exception is not handled again: the first one ends the program.
  Capture("EProbe", "Second");
  handler->Report(ThisThread());
  EXPECT_EQ(steps.size(), 2u);
}

TEST_F(ProgInfoTest, WithoutARestartTheReportFileGoesAndTheProgramStillEnds) {
  // Recording(false) makes the restart report that the new instance did not start.
  conv::TProgInfo info("Probe", conv::kConverterGuid, handler, Recording(false));
  Capture("EProbe", "No restart");
  handler->Report(ThisThread());
  EXPECT_EQ(steps, (std::vector<std::string>{"restart", "terminate"}));
  ASSERT_EQ(reportFiles.size(), 1u);
  // When the restart does not start, the report file is removed.
  EXPECT_FALSE(std::filesystem::exists(reportFiles[0]));
  // Without an error-log path no log is written anywhere.
  EXPECT_TRUE(std::filesystem::is_empty(temp.dir().path()));
}

// With a null handler the object is not registered anywhere, so OnException is called directly
// with the captured information.
TEST_F(ProgInfoTest, RunsOnceEvenWhenItsOwnWorkRaises) {
  int restarts = 0, ends = 0;
  conv::TProgInfo info("Probe", conv::kConverterGuid, nullptr,
                       {[&](const std::string&) -> bool {
                          ++restarts;
                          throw std::runtime_error("cannot start");
                        },
                        [&] { ++ends; }});
  Capture("EProbe", "First");
  const CExceptionInfo* captured = handler->FindInfo(ThisThread());
  ASSERT_NE(captured, nullptr);
  // The restart's exception passes out of OnException, yet exceptionHandled is already set, so the
  // second call makes no further restart and the terminate step never runs.
  EXPECT_THROW(info.OnException(*captured), std::runtime_error);
  EXPECT_TRUE(info.exceptionHandled());
  info.OnException(*captured);
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(ends, 0);
  // The report file is removed even though the restart threw.
  EXPECT_TRUE(std::filesystem::is_empty(temp.dir().path()));  // no report file is left
}

TEST_F(ProgInfoTest, TakesOverTheCallbackAndGivesTheEarlierOneBack) {
  // ExceptionCallback is called without captures, so the lambda reaches steps through this static
  // pointer.
  static std::vector<std::string>* seen = nullptr;
  seen = &steps;
  const ExceptionCallback earlier = [](void*, CExceptionInfo* i) {
    seen->push_back("earlier " + startup_test::TextOf(i->GetMessage()));
  };
  int marker = 0;
  // The earlier registration, with the address of marker as its user data, is what TProgInfo must
  // hand back when it is destroyed.
  handler->SetCallback(earlier, &marker);
  {
    conv::TProgInfo info("Probe", conv::kConverterGuid, handler, Recording());
    // Construction replaces the registration with one whose user data is the TProgInfo object
    // itself.
    EXPECT_EQ(handler->GetCallback()->userData, &info);
    Capture("EProbe", "Chained");
    handler->Report(ThisThread());
    // The earlier callback is called before the program ends.
    EXPECT_EQ(steps, (std::vector<std::string>{"restart", "earlier Chained", "terminate"}));
  }
  // Leaving the block destroys info, which restores the earlier callback and its user data.
  EXPECT_EQ(handler->GetCallback()->callback, earlier);
  EXPECT_EQ(handler->GetCallback()->userData, &marker);
  // Clears the registration so no other test sees the static callback.
  handler->SetCallback(nullptr, nullptr);
}

TEST_F(ProgInfoTest, ReportsTheCurrentExceptionOfAFrontEnd) {
  conv::TProgInfo info("Probe", conv::kConverterGuid, handler, Recording());
  // Outside a catch block there is no current exception, so nothing is reported and false is
  // returned.
  EXPECT_FALSE(conv::ReportCurrentException());  // nothing is being handled
  try {
    throw std::out_of_range("Index 3 out of range");
  } catch (...) {
    // Inside the catch block the exception is reported through the restart step; its name is the
    // type name and its message is what().
    EXPECT_TRUE(conv::ReportCurrentException());
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].exceptionName, "std::out_of_range");
  EXPECT_EQ(reports[0].message, "Index 3 out of range");
}

TEST_F(ProgInfoTest, KnowsItsIdentityAndSystem) {
  // A null GUID is refused with EProgInitError; the inner catch checks the exact message and
  // rethrows so EXPECT_THROW still sees the type.
  EXPECT_THROW(
      {
        try {
          conv::TProgInfo("Probe", GUID{}, handler);
        } catch (const conv::EProgInitError& e) {
          EXPECT_STREQ(e.what(), "aProgGUID should not be equal to GUID_NULL");
          throw;
        }
      },
      conv::EProgInitError);
  // The refused object left the handler with no callback.
  EXPECT_EQ(handler->GetCallback()->callback, nullptr);  // a refused object registers nothing

  // A null handler is allowed when only the identity and system texts are needed.
  const conv::TProgInfo info("Ankrum", conv::kConverterGuid, nullptr);
  EXPECT_EQ(info.productName(), "Ankrum");
  EXPECT_EQ(std::memcmp(&info.progGuid(), &conv::kConverterGuid, sizeof(GUID)), 0);
  EXPECT_NE(info.windowsDescription(), "");
  CpuInfo cpu{};
  // The CPU description is checked only where GetCPUInfo succeeds.
  if (GetCPUInfo(&cpu)) {
    EXPECT_NE(info.cpuDescription(), "");
  }

  CpuInfo named{};
  // CpuDescription uses the vendor when there is no name, prefers the name once one is set, and
  // gives an empty string when both are empty.
  std::strcpy(named.vendor, "AuthenticAMD");
  EXPECT_EQ(conv::CpuDescription(named), "AuthenticAMD");
  std::strcpy(named.name, "AMD Athlon(tm) 64 Processor 3200+");
  EXPECT_EQ(conv::CpuDescription(named), "AMD Athlon(tm) 64 Processor 3200+");
  EXPECT_EQ(conv::CpuDescription(CpuInfo{}), "");
}

}  // namespace
