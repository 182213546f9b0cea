// The start-up routine and the exception callback in whole processes: the
// probe program runs them as a front end does, and the tests read its
// output (and that of the instance it restarts) and its exit status.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

extern char** environ;

namespace {

struct Outcome {
  std::string output;  // standard output of the probe and of every instance it started
  int status = -1;     // exit status, or 128 + the signal
};

// Runs the probe with TMPDIR set to folder; reads its output until every
// process holding it has ended.
Outcome RunProbe(const std::vector<std::string>& args, const std::string& folder) {
  std::vector<std::string> env = {"TMPDIR=" + folder, "HOME=" + folder};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("TMPDIR=", 0) != 0 && entry.rfind("HOME=", 0) != 0) env.push_back(entry);
  }
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = STARTUP_PROBE_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  Outcome outcome;
  if (rc != 0) {
    close(pipeEnds[0]);
    ADD_FAILURE() << "cannot start the probe";
    return outcome;
  }
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) outcome.output.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

std::vector<std::string> FilesIn(const vmtest::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  return names;
}

constexpr int kExitAfterException = 70;

TEST(StartupProcess, CommandLineCases) {
  vmtest::TempDir dir;
  // The exit status keeps only the low byte of 0x01000100; the line tells the rest.
  Outcome o = RunProbe({"-V"}, dir.str());
  EXPECT_EQ(o.status, 0x00);
  EXPECT_EQ(o.output, "1.0.1.0 0x01000100\n");
  o = RunProbe({"-exception"}, dir.str());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.output, "");
  o = RunProbe({"-exception", dir.str() + "/rtl0000.tmp"}, dir.str());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.output, "");
  o = RunProbe({"--unknown"}, dir.str());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.output, "window\n");
}

TEST(StartupProcess, AnUncaughtExceptionRestartsTheProgramWithItsReport) {
  vmtest::TempDir dir;
  const Outcome o = RunProbe({"throw"}, dir.str());
  EXPECT_EQ(o.status, kExitAfterException);
  const std::string logPath = dir.str() + "/Startup Probe errorlog.errlog";
  EXPECT_EQ(o.output,
            "window\nreport|std::runtime_error|Probe failure|Startup Probe 1.0.1.0|" STARTUP_PROBE_PATH
            "|log|error-reports@ankrum-converter.example|" +
                logPath + "\n");
  // The new instance deleted the report file; the error log stays.
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"Startup Probe errorlog.errlog"});
  EXPECT_GT(std::filesystem::file_size(logPath), 0u);
}

TEST(StartupProcess, AnAccessViolationRestartsTheProgramWithItsReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reports access violations itself";
#endif
  vmtest::TempDir dir;
  const Outcome o = RunProbe({"segv"}, dir.str());
  EXPECT_EQ(o.status, kExitAfterException);
  EXPECT_NE(o.output.find("report|Access violation|Access violation reading at $0000"), std::string::npos)
      << o.output;
}

TEST(StartupProcess, TheCallbackRunsOnceEvenWhenItsReportCannotBeWritten) {
  vmtest::TempDir dir;
  const Outcome o = RunProbe({"fail-then-continue"}, dir.str());
  // The first report could not be written: the instance goes on. The second
  // exception finds the callback spent, so nothing restarts or ends it.
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.output, "window\ncontinued\nstill running\n");
  for (const std::string& name : FilesIn(dir)) EXPECT_NE(name.rfind("rtl", 0), 0u) << name;
}

}  // namespace
