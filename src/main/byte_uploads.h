// Large contents the host's own page hands to the host outside the bridge's messages: the
// reverse of ByteTransfers. The web process extension (src/platform/web_extension) copies
// the page's bytes into an anonymous memory file, seals it against any change and hands its
// descriptor over; the host holds it under a random one-time token, and the page then names
// the token in a command's argument ({"upload": token, "byteLength": n}, read by
// payload_argument.h). The command claims the bytes on the disk worker, so neither the
// bytes nor their JSON pass through the main loop. A token serves one claim and lapses after
// kUploadLifetime; what the host holds at once is bounded. Safe to use from the command
// worker and the main loop at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/result.h"
#include "core/whole_file.h"

namespace ov {

// A claim waits for the disk worker, which may be busy with a long export first.
inline constexpr std::chrono::minutes kUploadLifetime{10};
// The most one upload may hold: what a whole-file read takes, so whatever is written can be
// read back.
inline constexpr std::uint64_t kMaxUploadBytes = kMaxWholeFileBytes;
// The most the host holds unclaimed at once.
inline constexpr std::uint64_t kMaxHeldUploadBytes = std::uint64_t{2} << 30;

// One upload's bytes: a read-only mapping of its sealed memory file, unmapped and closed
// with its owner. Movable, not copyable.
class UploadedBytes {
 public:
  UploadedBytes() = default;
  UploadedBytes(UploadedBytes&& other) noexcept;
  UploadedBytes& operator=(UploadedBytes&& other) noexcept;
  UploadedBytes(const UploadedBytes&) = delete;
  UploadedBytes& operator=(const UploadedBytes&) = delete;
  ~UploadedBytes();

  // Maps the file's `size` bytes; takes over `fd` whatever the outcome.
  static Result<UploadedBytes> map(int fd, std::size_t size);
  std::string_view view() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void release();
  int fd_ = -1;
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

class ByteUploads {
 public:
  using Clock = std::chrono::steady_clock;
  ByteUploads() = default;
  ByteUploads(const ByteUploads&) = delete;
  ByteUploads& operator=(const ByteUploads&) = delete;
  ~ByteUploads();

  // Takes over `fd`, a memory file that must hold exactly `byte_length` bytes and be sealed
  // against writing, shrinking and growing (so nothing changes the bytes once they are
  // checked), and holds it for one claim. Answers its token (64 lower-case hex digits), or
  // the refusal: a file that is not so sealed or of another size, one over kMaxUploadBytes,
  // or one that would take the held bytes over kMaxHeldUploadBytes.
  Result<std::string> hold(int fd, std::uint64_t byte_length, Clock::time_point now = Clock::now());
  // The bytes of a token that has not lapsed; the token is gone afterwards either way.
  Result<UploadedBytes> claim(std::string_view token, Clock::time_point now = Clock::now());
  // Drops (and closes) every upload whose time is up.
  void drop_lapsed(Clock::time_point now = Clock::now());
  std::size_t held() const;
  std::uint64_t held_bytes() const;

 private:
  struct Held {
    int fd = -1;
    std::uint64_t size = 0;
    Clock::time_point lapses;
  };
  void drop_lapsed_locked(Clock::time_point now);
  void forget_locked(std::unordered_map<std::string, Held>::iterator entry);

  mutable std::mutex mutex_;
  std::unordered_map<std::string, Held> held_;
  std::uint64_t held_bytes_ = 0;
};

// The refusal of a token that names no upload the host holds.
inline constexpr std::string_view kUploadGoneText = "This upload is unknown, used or lapsed.";

}  // namespace ov
