// The report file between a failing instance and the one it starts: the
// round trip, and the exact message of each failure.
#include "report_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include "support/test_support.h"

namespace {

using Bytes = std::string;

// Four bytes, lowest first: Int32(1) is 01 00 00 00 and Int32(-1) is four 0xFF bytes.
Bytes Int32(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
          static_cast<char>(u >> 24)};
}
// A string field is its byte count as Int32 followed by the bytes, with no terminator: Str("ab")
// is 02 00 00 00 'a' 'b'.
Bytes Str(const std::string& s) { return Int32(static_cast<int32_t>(s.size())) + s; }

std::string WriteBytes(const vmtest::TempDir& dir, const Bytes& bytes) {
  // The name never changes, and trunc makes each call replace what the previous case wrote.
  const std::string path = dir.str() + "/rtl0001.tmp";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns the message of the EReportFileError, or "(read)" when the read succeeds, so a case that
// wrongly passes shows up as a mismatched message.
std::string ReadError(const std::string& path) {
  try {
    conv::ReadReportFile(path);
  } catch (const conv::EReportFileError& e) {
    return e.what();
  }
  return "(read)";
}

// The message holds multi-byte UTF-8 and quotes, and the log text is over 100000 bytes, so long
// and non-ASCII strings take part in the round trip.
conv::ReportFileData Sample() {
  conv::ReportFileData d;
  d.language = 2;
  d.exceptionName = "Access violation";
  d.message = "Access violation reading at $00000000 \xE2\x80\x94 'quoted'";
  d.logText = std::string("Exception:\r\n  Message     = 'x'#13#10\r\n") + std::string(100000, 'L');
  d.errorLogPath = "/tmp/Ankrum Pro 3 Database Converter errorlog.errlog";
  d.reportAddress = "error-reports@ankrum-converter.example";
  return d;
}

TEST(ReportFile, WritesTheDocumentedLayoutAndReadsItBack) {
  vmtest::TempDir dir;
  const std::string path = dir.str() + "/rtl1A2B.tmp";
  const conv::ReportFileData d = Sample();
  conv::WriteReportFile(path, d);
  // The layout is the language as Int32, then five counted strings in this order: exception name,
  // message, log text, error-log path, report address.
  EXPECT_EQ(ReadBytes(path), Int32(2) + Str(d.exceptionName) + Str(d.message) + Str(d.logText) +
                                 Str(d.errorLogPath) + Str(d.reportAddress));
  bool exact = false;
  // exact tells whether the report ended exactly at the end of the file.
  const conv::ReportFileData back = conv::ReadReportFile(path, &exact);
  EXPECT_TRUE(exact);
  EXPECT_EQ(back.language, d.language);
  EXPECT_EQ(back.exceptionName, d.exceptionName);
  EXPECT_EQ(back.message, d.message);
  EXPECT_EQ(back.logText, d.logText);
  EXPECT_EQ(back.errorLogPath, d.errorLogPath);
  EXPECT_EQ(back.reportAddress, d.reportAddress);

  // Empty strings and a language the converter does not speak pass unchanged;
  // writing replaces what the file held.
  conv::ReportFileData empty;
  empty.language = 9;
  conv::WriteReportFile(path, empty);
  // Language 9 plus five zero counts gives 4 + 20 bytes; the shorter file shows the earlier
  // content was truncated.
  EXPECT_EQ(ReadBytes(path), Int32(9) + Bytes(20, '\0'));
  EXPECT_EQ(conv::ReadReportFile(path).language, 9);
}

TEST(ReportFile, EachShortOrWrongFileGivesItsStreamMessage) {
  // name is the 10-byte "CException" with its count. The cases are: an empty file and 3 bytes fail
  // on the language; no name or only 2 count bytes fail on the name; a count of 11 for 10 bytes
  // and a count of 0x7FFFFFFF exceed what is left; -1 is negative; the last case stops before the
  // report address.
  const std::string name = Str("CException");
  const struct {
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"", "StreamReadLongint: Read beyond end of stream."},
      {Bytes("\x01\x00\x00", 3), "StreamReadLongint: Read beyond end of stream."},
      {Int32(1), "StreamReadStr: Read beyond end of stream."},
      {Int32(1) + Bytes("\x05\x00", 2), "StreamReadStr: Read beyond end of stream."},
      {Int32(1) + Int32(11) + "CException",
       "StreamReadStr: Length of string exceeds amount of bytes that are left in the stream."},
      {Int32(1) + name + Int32(0x7FFFFFFF),
       "StreamReadStr: Length of string exceeds amount of bytes that are left in the stream."},
      {Int32(1) + name + Int32(-1), "StreamReadStr: Negative string length."},
      {Int32(1) + name + Str("m") + Str("log") + Str("path"), "StreamReadStr: Read beyond end of stream."},
  };
  vmtest::TempDir dir;
  // All cases use the same file, and a failure prints the case's byte size to tell which case it
  // was.
  for (const auto& c : cases) EXPECT_EQ(ReadError(WriteBytes(dir, c.bytes)), c.message) << c.bytes.size();
}

TEST(ReportFile, TellsWhetherTheReportFilledTheFile) {
  vmtest::TempDir dir;
  // The smallest valid report: language 1, names "E" and "M" and three empty strings.
  const Bytes report = Int32(1) + Str("E") + Str("M") + Str("") + Str("") + Str("");
  bool exact = false;
  conv::ReadReportFile(WriteBytes(dir, report), &exact);
  EXPECT_TRUE(exact);
  // One extra byte after the report still reads, but exact becomes false.
  conv::ReadReportFile(WriteBytes(dir, report + "x"), &exact);
  EXPECT_FALSE(exact);
}

TEST(ReportFile, FilesThatCannotBeOpenedAreNamed) {
  vmtest::TempDir dir;
  const std::string missing = dir.str() + "/none.tmp";
  // The message for a missing file and for a folder includes the path.
  EXPECT_NE(ReadError(missing).find(missing), std::string::npos);
  EXPECT_NE(ReadError(dir.str()).find(dir.str()), std::string::npos);  // a folder
  try {
    // Writing to a folder must throw, and the message must name the folder.
    conv::WriteReportFile(dir.str(), Sample());
    ADD_FAILURE() << "wrote to a folder";
  } catch (const conv::EReportFileError& e) {
    EXPECT_NE(std::string(e.what()).find(dir.str()), std::string::npos) << e.what();
  }
}

TEST(ReportFile, AFullDiskFailsTheFirstWrite) {
  // Writes to /dev/full fail for lack of space; the first field written is the language, so the
  // message names StreamWriteLongint.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  try {
    conv::WriteReportFile("/dev/full", Sample());
    ADD_FAILURE() << "wrote to a full device";
  } catch (const conv::EReportFileError& e) {
    EXPECT_STREQ(e.what(), "StreamWriteLongint: Cannot write to stream.");
  }
}

// Writes the sample in a child process whose files may hold at most limit
// bytes; returns the message the write raised.
std::string WriteWithSizeLimit(const std::string& path, rlim_t limit) {
  // The child sends its message back through the pipe, because the size limit is set only in the
  // child.
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "(no pipe)";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    // Only the soft limit changes; the hard limit is kept from getrlimit.
    r.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &r);
    std::string message = "(written)";
    try {
      conv::WriteReportFile(path, Sample());
    } catch (const std::exception& e) {
      message = e.what();
    }
    ssize_t ignored = write(pipeEnds[1], message.data(), message.size());
    (void)ignored;
    // _exit leaves the child without running the test framework's exit handling, which belongs to
    // the parent.
    _exit(0);
  }
  // The parent closes its write end so read returns 0 once the child has exited.
  close(pipeEnds[1]);
  std::string message;
  char buffer[256];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return message;
}

TEST(ReportFile, AFullTargetNamesTheFieldKindThatFailed) {
  vmtest::TempDir dir;
  const std::string path = dir.str() + "/rtl0002.tmp";
  // A limit of 0 fails on the language, 4 fails on the name's count, and 12 (language 4, count 4,
  // then 4 of the 16 bytes of "Access violation") fails inside the name; 1 MiB holds the whole
  // sample.
  EXPECT_EQ(WriteWithSizeLimit(path, 0), "StreamWriteLongint: Cannot write to stream.");
  EXPECT_EQ(WriteWithSizeLimit(path, 4), "StreamWriteStr: Cannot write to stream.");   // the name's count
  EXPECT_EQ(WriteWithSizeLimit(path, 12), "StreamWriteStr: Cannot write to stream.");  // inside the name
  EXPECT_EQ(WriteWithSizeLimit(path, 1 << 20), "(written)");
}

}  // namespace
