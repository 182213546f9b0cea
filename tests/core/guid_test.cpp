// New GUIDs: version-4 random, never repeated, not even across a fork.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/guid.h"

namespace {

std::string Bytes(const GUID& g) { return std::string(reinterpret_cast<const char*>(&g), sizeof g); }

// A thousand GUIDs in a row.
TEST(NewGuid, EveryGuidIsVersionFourAndNoneRepeats) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    GUID g;
    vm::NewGuid(&g);
    const std::string b = Bytes(g);
    EXPECT_EQ(static_cast<uint8_t>(b[7]) >> 4, 4) << i;
    EXPECT_EQ(static_cast<uint8_t>(b[8]) >> 6, 2) << i;
    EXPECT_TRUE(seen.insert(b).second) << "repeated at " << i;
  }
}

// A child made after the parent drew GUIDs draws its own, not the parent's
// next ones.
TEST(NewGuid, AForkedChildDrawsOtherGuidsThanItsParent) {
  GUID first;
  vm::NewGuid(&first);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    GUID g[8];
    for (GUID& one : g) vm::NewGuid(&one);
    const bool sent = ::write(fds[1], g, sizeof g) == static_cast<ssize_t>(sizeof g);
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  GUID child[8];
  const ssize_t got = ::read(fds[0], child, sizeof child);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof child));
  std::set<std::string> parent;
  for (int i = 0; i < 8; ++i) {
    GUID g;
    vm::NewGuid(&g);
    parent.insert(Bytes(g));
  }
  for (const GUID& g : child) EXPECT_EQ(parent.count(Bytes(g)), 0u);
}

}  // namespace
