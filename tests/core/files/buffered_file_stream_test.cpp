/*
 * Tests a file stream that keeps writes in one buffer of B bytes, with buffers starting at
 * multiples of B. The tests check when bytes reach the disk, reads and seeks at and past the end,
 * resizing, deletion on destruction and refused writes. A long random run compares the stream step
 * by step with an in-memory stream. Each test opens streams in the fixture's temporary directory
 * and reads the file back separately with ReadAll to see what has actually reached disk. Calls
 * report errors through an int32_t pointer, and the tests compare it with fixed codes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "core/files/files_test_util.h"
#include "support/test_support.h"
#include "vmlib/streams.h"

using namespace filestest;

namespace {

// Gives each test its own temporary directory and a shared error slot.
class BufferedStream : public ::testing::Test {
protected:
  // Builds a path inside the temporary directory.
  std::string P(const std::string& name) const { return dir.str() + "/" + name; }
  vmtest::TempDir dir;
  // Starts at -1, so an expectation of 0 shows that the call really wrote the error slot.
  int32_t err = -1;
};

// With B = 16, filling the buffer exactly leaves the file empty; only the 17th byte pushes the
// full buffer out and starts a new one at 16.
TEST_F(BufferedStream, AFullBufferIsWrittenOnlyWhenTheNextByteComes) {
  const std::string path = P("f.bin");
  CBufferedFileStream s(&err, path, kStreamModeCreate, 16);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(s.Write("0123456789abcdef", 16, &err), 16);
  EXPECT_EQ(ReadAll(path), "");  // still in the buffer
  EXPECT_EQ(s.GetPosition(), 16);
  EXPECT_EQ(s.GetSize(), 16);
  EXPECT_EQ(s.Write("g", 1, &err), 1);
  EXPECT_EQ(ReadAll(path), "0123456789abcdef");  // the next buffer starts at 16
  EXPECT_TRUE(s.Close(&err));
  EXPECT_EQ(ReadAll(path), "0123456789abcdefg");
  // Once closed, the stream no longer reports a file name.
  EXPECT_EQ(s.GetFileName(), nullptr);
  EXPECT_TRUE(s.Close(&err));  // closing a closed stream succeeds
}

TEST_F(BufferedStream, WritingInTheMiddleKeepsTheBytesAround) {
  std::string content(100, '\0');
  for (int i = 0; i < 100; ++i) content[i] = static_cast<char>('A' + i % 26);
  WriteAll(P("m.bin"), content);
  // B = 16 splits the 100 bytes over seven buffers, while B = 8192 holds the whole file in one.
  for (int32_t b : {16, 8192}) {
    CBufferedFileStream s(&err, P("m.bin"), kStreamModeReadWrite, b);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(s.GetSize(), 100);
    EXPECT_EQ(s.SeekTo(46, &err), 46);  // crosses a buffer boundary at 48 for B = 16
    // With B = 16, bytes 46 and 47 land in the buffer [32, 48) and byte 48 in [48, 64), so both
    // buffers must merge with the bytes already on disk.
    EXPECT_EQ(s.Write("xyz", 3, &err), 3);
    ASSERT_TRUE(s.Close(&err));
    std::string expected = content;
    expected.replace(46, 3, "xyz");
    EXPECT_EQ(ReadAll(P("m.bin")), expected) << "B = " << b;
    // Carries the result forward, so the second pass is checked against the file the first pass
    // left.
    content = expected;
  }
}

TEST_F(BufferedStream, ReadingAtAndAcrossTheEnd) {
  WriteAll(P("r.bin"), "0123456789");
  CBufferedFileStream s(&err, P("r.bin"), kStreamModeRead, 4);
  ASSERT_EQ(err, 0);
  char buf[16];
  // Eight bytes are two whole buffers of 4, and the read returns with no error.
  EXPECT_EQ(s.Read(buf, 8, &err), 8);
  EXPECT_EQ(err, 0);
  // Only bytes 8 and 9 remain; the short read still returns its count but sets a nonzero code.
  EXPECT_EQ(s.Read(buf, 8, &err), 2);  // crosses the end
  EXPECT_EQ(err, 0x10009);
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(s.Read(buf, 1, &err), 0);  // at the end
  EXPECT_EQ(err, 0x10009);
  // A zero-length read at the end resets the code to 0 instead of reporting the end.
  EXPECT_EQ(s.Read(buf, 0, &err), 0);
  EXPECT_EQ(err, 0);
}

TEST_F(BufferedStream, SeekBounds) {
  WriteAll(P("s.bin"), "0123456789");
  CBufferedFileStream s(&err, P("s.bin"), kStreamModeRead, 4);
  const int64_t ten = 10, eleven = 11, minusOne = -1, minusTwo = -2;
  // Seeking exactly to the size (10) is allowed, but 11 is past the end and returns -1 with a
  // code, leaving the position at 10.
  EXPECT_EQ(s.Seek(&ten, kSeekFromStart, &err), 10);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(s.Seek(&eleven, kSeekFromStart, &err), -1);
  EXPECT_EQ(err, 0x1000C);
  EXPECT_EQ(s.GetPosition(), 10);
  // From the end, -2 gives 10 - 2 = 8; from the current position, -1 then gives 7.
  EXPECT_EQ(s.Seek(&minusTwo, kSeekFromEnd, &err), 8);
  EXPECT_EQ(s.Seek(&minusOne, kSeekFromCurrent, &err), 7);
  EXPECT_EQ(s.Seek(&minusOne, kSeekFromStart, &err), -1);
  EXPECT_EQ(err, 0x1000C);
  // Origin 3 is none of the three origins, so the call returns -1 and the position stays at 7, as
  // the following read of '7' confirms.
  EXPECT_EQ(s.Seek(&ten, 3, &err), -1);
  EXPECT_EQ(s.GetPosition(), 7);
  char c;
  EXPECT_EQ(s.Read(&c, 1, &err), 1);
  EXPECT_EQ(c, '7');
}

TEST_F(BufferedStream, SetSizeBothWays) {
  WriteAll(P("z.bin"), "0123456789");
  CBufferedFileStream s(&err, P("z.bin"), kStreamModeReadWrite, 8);
  ASSERT_EQ(err, 0);
  char buf[32];
  s.SeekTo(9, &err);
  // With B = 8, reading byte 9 loads the buffer that covers [8, 10).
  ASSERT_EQ(s.Read(buf, 1, &err), 1);  // buffer [8, 10) in use
  ASSERT_TRUE(s.Resize(13, &err));     // grows inside this buffer
  // The position is now 10, so the three bytes are 10 to 12, which the resize added as zeros.
  EXPECT_EQ(s.Read(buf, 3, &err), 3);  // the new bytes read as zeros
  EXPECT_EQ(std::string(buf, 3), std::string(3, '\0'));
  // The file on disk is 13 bytes right after Resize, not only after Close.
  EXPECT_EQ(ReadAll(P("z.bin")).size(), 13u);
  s.SeekTo(2, &err);
  ASSERT_EQ(s.Write("AB", 2, &err), 2);
  s.SeekTo(12, &err);
  // Position 12 lies past the new size 5, so Resize moves the position to 5.
  ASSERT_TRUE(s.Resize(5, &err));  // position beyond the new end: moved to it
  EXPECT_EQ(s.GetPosition(), 5);
  EXPECT_EQ(s.GetSize(), 5);
  EXPECT_EQ(s.Read(buf, 1, &err), 0);
  EXPECT_EQ(err, 0x10009);
  ASSERT_TRUE(s.Close(&err));
  // The buffered "AB" at 2 survived the shrink and reached the file on Close, after bytes 5 and
  // later were cut.
  EXPECT_EQ(ReadAll(P("z.bin")), "01AB4");
  CBufferedFileStream r(&err, P("z.bin"), kStreamModeRead, 8);
  // A negative size on a read-only stream is refused with its own code.
  EXPECT_FALSE(r.Resize(-1, &err));
  EXPECT_EQ(err, 0x10012);
}

TEST_F(BufferedStream, DeleteOnDestroyOnlyWithoutClose) {
  {
    CBufferedFileStream s(&err, P("gone.bin"), kStreamModeCreate);
    s.SetDeleteOnDestroy(true);
    s.Write("x", 1, &err);
  }
  // Destroyed without Close, the stream removes its file.
  EXPECT_FALSE(Exists(P("gone.bin")));
  {
    CBufferedFileStream s(&err, P("kept.bin"), kStreamModeCreate);
    s.SetDeleteOnDestroy(true);
    s.Write("x", 1, &err);
    EXPECT_TRUE(s.Close(&err));
  }
  EXPECT_EQ(ReadAll(P("kept.bin")), "x");
  {
    // A failed open never deletes a file that is someone else's.
    WriteAll(P("ro.bin"), "o");
    ::chmod(P("ro.bin").c_str(), 0444);
    CBufferedFileStream t(&err, P("ro.bin"), kStreamModeCreate);
    t.SetDeleteOnDestroy(true);
    // Opening an existing read-only file for creation fails, and the set delete flag still leaves
    // that file in place.
    EXPECT_EQ(err, 0x10003);
  }
  EXPECT_EQ(ReadAll(P("ro.bin")), "o");
}

TEST_F(BufferedStream, ReadOnlyStreamRefusesWrites) {
  WriteAll(P("ro.bin"), "abc");
  CBufferedFileStream s(&err, P("ro.bin"), kStreamModeRead);
  // The write returns 0 with a code, and Close still succeeds with the file unchanged.
  EXPECT_EQ(s.Write("x", 1, &err), 0);
  EXPECT_EQ(err, 0x10005);
  EXPECT_TRUE(s.Close(&err));
  EXPECT_EQ(ReadAll(P("ro.bin")), "abc");
}

// Whole buffers go to the file straight from the caller's bytes; the file
// and the stream are left as buffer by buffer: every buffer but the one with
// the last byte written is in the file.
TEST_F(BufferedStream, LongWritesReachTheFileBufferByBuffer) {
  const std::string path = P("long.bin");
  CBufferedFileStream s(&err, path, kStreamModeCreate, 16);
  ASSERT_EQ(err, 0);
  std::string bytes(113, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  // With B = 16, 100 bytes are six whole buffers (96 bytes) written to the file, plus 4 bytes kept
  // in the buffer at 96.
  EXPECT_EQ(s.Write(bytes.data(), 100, &err), 100);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(ReadAll(path), bytes.substr(0, 96));
  // Twelve more bytes fill [96, 112) exactly, and as in the first test a full buffer waits for the
  // next byte.
  EXPECT_EQ(s.Write(bytes.data() + 100, 12, &err), 12);  // fills the buffer at 96
  EXPECT_EQ(ReadAll(path), bytes.substr(0, 96));
  // The 113th byte pushes the buffer at 96 out, so 112 bytes are on disk.
  EXPECT_EQ(s.Write(bytes.data() + 112, 1, &err), 1);
  EXPECT_EQ(ReadAll(path), bytes.substr(0, 112));
  EXPECT_EQ(s.GetPosition(), 113);
  ASSERT_TRUE(s.SeekTo(3, &err) >= 0);
  char got[64];
  // Bytes 3 to 66 come from buffers already on disk, while byte 112 is still pending.
  EXPECT_EQ(s.Read(got, 64, &err), 64);
  EXPECT_EQ(std::string(got, 64), bytes.substr(3, 64));
  ASSERT_TRUE(s.Close(&err));
  EXPECT_EQ(ReadAll(path), bytes);
}

// A long write the disk refuses: the first buffer's bytes wait in the buffer
// as they would have, and Close reports them lost.
TEST_F(BufferedStream, ALongWriteToAFullDiskFailsAndSoDoesClose) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not writable here";
  CBufferedFileStream s(&err, "/dev/full", kStreamModeWrite, 16);
  ASSERT_EQ(err, 0);
  const std::string bytes(100, 'f');
  EXPECT_EQ(s.Write(bytes.data(), 100, &err), 16);
  EXPECT_EQ(err, 0x20);
  // The byte left in the buffer still cannot be written, so Close fails with the same code as the
  // write.
  EXPECT_FALSE(s.Close(&err));
  EXPECT_EQ(err, 0x20);
}

// Long random runs of Write, Seek, SetSize and Read, each step compared with a
// memory stream doing the same; the file after Close must equal the model.
TEST_F(BufferedStream, BehavesLikeAMemoryStreamStepByStep) {
  for (int32_t b : {16, 8192}) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      const std::string path = P("model.bin");
      // Gives each pair of B and seed its own sequence; for example, seed 1 with B = 16 seeds 7919
      // + 16 = 7935.
      std::mt19937 rng(seed * 7919 + static_cast<uint32_t>(b));
      // The starting file is shorter than 3B, so it can span up to three buffers.
      std::string initial(rng() % (3 * static_cast<uint32_t>(b)), '\0');
      for (char& c : initial) c = static_cast<char>(rng());
      WriteAll(path, initial);
      CBufferedFileStream file(&err, path, kStreamModeReadWrite, b);
      ASSERT_EQ(err, 0);
      CMemoryStream model;
      // Loads the model with the same bytes and rewinds it, so both start at position 0 with equal
      // size.
      model.Write(initial.data(), static_cast<int32_t>(initial.size()), &err);
      model.SeekTo(0, &err);
      // Reads and writes of up to 4B bytes can cover several whole buffers and so reach the
      // direct-to-file path.
      const auto span = static_cast<uint32_t>(4 * b);
      std::vector<uint8_t> data(span), got(span), want(span);
      for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE("B " + std::to_string(b) + " seed " + std::to_string(seed) + " step " +
                     std::to_string(step));
        int32_t fe = -1, me = -1;
        // Write, seek, resize and read are drawn with equal odds.
        switch (rng() % 4) {
          case 0: {
            const auto n = static_cast<int32_t>(rng() % span);
            for (int32_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(rng());
            // The counts must match, and the file stream must report no error; the model's code is
            // not checked.
            ASSERT_EQ(file.Write(data.data(), n, &fe), model.Write(data.data(), n, &me));
            ASSERT_EQ(fe, 0);
            break;
          }
          case 1: {
            // Within the stream (the file stream refuses targets beyond its end).
            const int64_t target = static_cast<int64_t>(rng() % (static_cast<uint64_t>(model.GetSize()) + 1));
            const int32_t origin = static_cast<int32_t>(rng() % 3);
            // Each origin gets an offset that lands on the same target; for example, at position
            // 30 with target 10, origin 1 gets -20.
            const int64_t offset = origin == 0   ? target
                                   : origin == 1 ? target - model.GetPosition()
                                                 : target - model.GetSize();
            ASSERT_EQ(file.Seek(&offset, origin, &fe), model.Seek(&offset, origin, &me));
            ASSERT_EQ(fe, 0);
            break;
          }
          case 2: {
            // Only one draw in three resizes, so resizes make up about one step in twelve.
            if (rng() % 3 != 0) break;  // fewer resizes keep the file growing
            // The new size lies below 3B, so it may shrink or grow the stream.
            const int64_t size = static_cast<int64_t>(rng() % (3 * static_cast<uint64_t>(b)));
            ASSERT_TRUE(file.Resize(size, &fe));
            model.Resize(size, &me);
            break;
          }
          default: {
            const auto n = static_cast<int32_t>(rng() % span);
            const int32_t fn = file.Read(got.data(), n, &fe);
            const int32_t mn = model.Read(want.data(), n, &me);
            ASSERT_EQ(fn, mn);
            // A short read must carry the end-of-stream code, and a full read must carry 0.
            ASSERT_EQ(fe, mn < n ? 0x10009 : 0);
            // Compares only the bytes the read returned.
            ASSERT_TRUE(std::equal(got.begin(), got.begin() + fn, want.begin()));
          }
        }
        // Position and size must agree after every step, including steps that did nothing.
        ASSERT_EQ(file.GetPosition(), model.GetPosition());
        ASSERT_EQ(file.GetSize(), model.GetSize());
      }
      ASSERT_TRUE(file.Close(&err));
      const std::string bytes = ReadAll(path);
      // After Close, the file on disk must equal the model byte for byte.
      ASSERT_EQ(bytes.size(), static_cast<size_t>(model.GetSize()));
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const char*>(model.GetData())));
    }
  }
}

}  // namespace
