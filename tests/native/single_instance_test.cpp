#include "single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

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
  auto request = first->accept_request();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->read_available(), InstanceRequest::State::kPresent);
  EXPECT_FALSE(first->accept_request());  // nothing more waiting
}

// A connection to the socket without a request.
int connect_to(const std::filesystem::path& socket_path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  return fd;
}

TEST(SingleInstance, IdleConnectionsAreNeverWaitedFor) {
  testing::TempDir dir;
  auto first = SingleInstance::claim(dir.path() / "data");
  ASSERT_EQ(first->role(), SingleInstance::Role::kFirst);
  const auto socket_path = dir.path() / "data" / kInstanceSocketName;

  // Six connections that send nothing: each is taken and found waiting, not read to a
  // time-out, and the listening socket is free for the next at once.
  std::vector<int> idle;
  for (int n = 0; n < 6; ++n) idle.push_back(connect_to(socket_path));
  std::vector<std::unique_ptr<WindowRequest>> taken;
  while (auto request = first->accept_request()) taken.push_back(std::move(request));
  ASSERT_EQ(taken.size(), 6u);
  for (auto& request : taken) EXPECT_EQ(request->read_available(), InstanceRequest::State::kWaiting);

  // A request that arrives in two parts is read as it comes.
  int split = connect_to(socket_path);
  auto request = first->accept_request();
  ASSERT_TRUE(request);
  ASSERT_EQ(::write(split, "pres", 4), 4);
  EXPECT_EQ(request->read_available(), InstanceRequest::State::kWaiting);
  ASSERT_EQ(::write(split, "ent\n", 4), 4);
  EXPECT_EQ(request->read_available(), InstanceRequest::State::kPresent);

  // Something else, or an end before the whole request, is refused.
  ASSERT_EQ(::write(idle[0], "quit\n", 5), 5);
  EXPECT_EQ(taken[0]->read_available(), InstanceRequest::State::kRefused);
  ::close(idle[1]);
  EXPECT_EQ(taken[1]->read_available(), InstanceRequest::State::kRefused);
  for (std::size_t n = 2; n < idle.size(); ++n) ::close(idle[n]);
  ::close(split);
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
