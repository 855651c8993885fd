// One running program per user: the first start holds a lock on "instance.lock" in the
// data folder and listens on the socket "instance.sock" beside it; a later start finds
// the lock taken, asks the running program over the socket to bring its window forward,
// and ends. Based on the data folder, so programs under different homes never meet.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "host/window_host.h"

namespace ov {

inline constexpr std::string_view kInstanceLockFileName = "instance.lock";
inline constexpr std::string_view kInstanceSocketName = "instance.sock";

// One connection of a later start, read as its bytes arrive and never waited for, so an
// idle connection holds nothing. Closed when destroyed.
class InstanceRequest final : public WindowRequest {
 public:
  InstanceRequest(int fd, bool same_user) : fd_(fd), same_user_(same_user) {}
  InstanceRequest(const InstanceRequest&) = delete;
  InstanceRequest& operator=(const InstanceRequest&) = delete;
  ~InstanceRequest() override;

  // Readable when more bytes (or the end) arrived.
  int fd() const override { return fd_; }
  // Takes what has arrived, without waiting: kPresent once the whole request from this
  // user is in, kRefused for anything else, kWaiting while it may still come.
  State read_available() override;

 private:
  int fd_;
  bool same_user_;
  std::string received_;
};

class SingleInstance final : public WindowRequests {
 public:
  enum class Role { kFirst, kAnotherIsRunning };

  // Takes the lock in `data_folder` (created when missing). As the first start, it also
  // listens for requests of later starts; as a later one, it has sent its request.
  static Result<SingleInstance> claim(const std::filesystem::path& data_folder);

  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&&) = delete;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance() override;

  Role role() const { return role_; }

  // What a first start holds: the locked file, the listening socket (-1 when none could
  // be made) and the socket's path. The launcher hands them to the window's module, which
  // adopts them; the released object then holds nothing.
  struct Held {
    int lock_fd = -1;
    int listen_fd = -1;
    std::string socket_path;
  };
  Held release();
  static SingleInstance adopt(Held held);

  // The listening socket of the first start (-1 when none could be made); readable when
  // a later start asks for the window.
  int request_fd() const override { return listen_fd_; }
  // Takes one waiting connection without waiting; null when none is there.
  std::unique_ptr<WindowRequest> accept_request() const override;

 private:
  SingleInstance(Role role, int lock_fd, int listen_fd, std::filesystem::path socket_path);

  Role role_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::filesystem::path socket_path_;
};

}  // namespace ov
