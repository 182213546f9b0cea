// The store's self-test.
#include <sys/stat.h>

#include <filesystem>

#include "core/files/files_test_util.h"
#include "store_fixture.h"
#include "support/test_support.h"

namespace wptest {
namespace {

// Each test runs between VmLibInitialize and VmLibFinalize and gets its own temporary folder.
class SelfTest : public ::testing::Test {
protected:
  void SetUp() override { VmLibInitialize("vmlib.dll"); }
  void TearDown() override { VmLibFinalize(); }
  vmtest::TempDir dir;
};

// The self-test passes with status 0 and removes what it made: neither its database nor a backup
// is left.
TEST_F(SelfTest, PassesAndLeavesNoFile) {
  const std::string path = dir.str() + "/selftest.wdb";
  int32_t status = -1;
  EXPECT_TRUE(ValidateWaypointDB(S(path).get(), &status));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no backup either";
}

TEST_F(SelfTest, FailsWithTheFileErrorInAFolderThatCannotBeWritten) {
  ::chmod(dir.str().c_str(), 0755);  // reachable for the unprivileged child
  const std::string locked = dir.str() + "/locked";
  // 0555 leaves the folder readable but not writable, so the self-test cannot create its file
  // there.
  ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
  const std::string path = locked + "/selftest.wdb";
  std::vector<int32_t> results;
  std::string why;
  // The child reports its outcome as integers: 1 or 0 for passed, then the status.
  const bool ran = filestest::RunUnprivileged(
      [&] {
        int32_t status = -1;
        const bool passed = ValidateWaypointDB(S(path).get(), &status);
        return std::vector<int32_t>{passed ? 1 : 0, status};
      },
      &results, &why);
  ::chmod(locked.c_str(), 0755);
  if (!ran) GTEST_SKIP() << why;
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0x10003) << "access denied";
  EXPECT_TRUE(std::filesystem::is_empty(locked));
}

}  // namespace
}  // namespace wptest
