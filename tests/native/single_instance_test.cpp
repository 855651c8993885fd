#include "single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

namespace ov {
namespace {

TEST(SingleInstance, ALaterStartAsksTheFirstForItsWindow) {
  testing::TempDir dir;
  auto first = SingleInstance::claim(dir.path() / "data");
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_EQ(first->role(), SingleInstance::Role::kFirst);
  ASSERT_GE(first->request_fd(), 0);

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto later = SingleInstance::claim(dir.path() / "data");
    ::_exit(later.ok() && later->role() == SingleInstance::Role::kAnotherIsRunning ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  pollfd ready{first->request_fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, -1), 1);
  EXPECT_TRUE(first->take_request());
  EXPECT_FALSE(first->take_request());  // nothing more waiting
}

TEST(SingleInstance, TheLockGoesWithTheProgramAndHomesAreApart) {
  testing::TempDir dir;
  {
    auto first = SingleInstance::claim(dir.path() / "one");
    ASSERT_EQ(first->role(), SingleInstance::Role::kFirst);
    auto elsewhere = SingleInstance::claim(dir.path() / "two");
    EXPECT_EQ(elsewhere->role(), SingleInstance::Role::kFirst);
  }
  auto again = SingleInstance::claim(dir.path() / "one");
  EXPECT_EQ(again->role(), SingleInstance::Role::kFirst);
}

}  // namespace
}  // namespace ov
