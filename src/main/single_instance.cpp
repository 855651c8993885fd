#include "single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "core/os_error.h"

namespace ov {
namespace {

constexpr std::string_view kPresentRequest = "present\n";
constexpr int kConnectAttempts = 50;
constexpr auto kConnectPause = std::chrono::milliseconds(100);

std::optional<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
  return address;
}

int listen_at(const std::filesystem::path& path) {
  auto address = socket_address(path);
  if (!address) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // The lock is ours, so a socket file left there belongs to a program that ended.
  ::unlink(path.c_str());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  ::chmod(path.c_str(), 0600);
  return fd;
}

// Asks the running program for its window. It may still be starting, so a refused
// connection is tried again for a while.
void send_present_request(const std::filesystem::path& path) {
  auto address = socket_address(path);
  if (!address) return;
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
      // A program that drops the connection costs this start no signal.
      (void)!::send(fd, kPresentRequest.data(), kPresentRequest.size(), MSG_NOSIGNAL);
      ::close(fd);
      return;
    }
    ::close(fd);
    std::this_thread::sleep_for(kConnectPause);
  }
}

}  // namespace

Result<SingleInstance> SingleInstance::claim(const std::filesystem::path& data_folder) {
  std::error_code error;
  std::filesystem::create_directories(data_folder, error);
  if (error) return fail(os_error_text(error));
  const auto lock_path = data_folder / kInstanceLockFileName;
  const auto socket_path = data_folder / kInstanceSocketName;
  int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd < 0) return fail(os_error_text(errno));
  int locked;
  while ((locked = ::flock(lock_fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    int code = errno;
    ::close(lock_fd);
    if (code != EWOULDBLOCK) return fail(os_error_text(code));
    send_present_request(socket_path);
    return SingleInstance(Role::kAnotherIsRunning, -1, -1, {});
  }
  int listen_fd = listen_at(socket_path);
  return SingleInstance(Role::kFirst, lock_fd, listen_fd, listen_fd >= 0 ? socket_path : std::filesystem::path());
}

SingleInstance::SingleInstance(Role role, int lock_fd, int listen_fd, std::filesystem::path socket_path)
    : role_(role), lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)) {}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : role_(other.role_),
      lock_fd_(std::exchange(other.lock_fd_, -1)),
      listen_fd_(std::exchange(other.listen_fd_, -1)),
      socket_path_(std::move(other.socket_path_)) {
  other.socket_path_.clear();
}

SingleInstance::Held SingleInstance::release() {
  Held held{std::exchange(lock_fd_, -1), std::exchange(listen_fd_, -1), socket_path_.native()};
  socket_path_.clear();
  return held;
}

SingleInstance SingleInstance::adopt(Held held) {
  return SingleInstance(Role::kFirst, held.lock_fd, held.listen_fd, std::filesystem::path(held.socket_path));
}

SingleInstance::~SingleInstance() {
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    if (!socket_path_.empty()) ::unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::unique_ptr<WindowRequest> SingleInstance::accept_request() const {
  if (listen_fd_ < 0) return nullptr;
  int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return nullptr;
  ucred peer{};
  socklen_t size = sizeof peer;
  const bool same_user = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
  return std::make_unique<InstanceRequest>(fd, same_user);
}

InstanceRequest::~InstanceRequest() {
  if (fd_ >= 0) ::close(fd_);
}

InstanceRequest::State InstanceRequest::read_available() {
  if (!same_user_) return State::kRefused;
  char buffer[16];
  for (;;) {
    ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? State::kWaiting : State::kRefused;
    if (got == 0) return State::kRefused;  // ended before the whole request
    received_.append(buffer, static_cast<std::size_t>(got));
    if (!kPresentRequest.starts_with(received_)) return State::kRefused;
    if (received_ == kPresentRequest) return State::kPresent;
  }
}

}  // namespace ov
