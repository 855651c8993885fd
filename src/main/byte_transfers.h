// Large file contents handed to the host's own page outside the bridge's messages: a
// command holds the bytes under a random one-time token and answers the token's address
// on the host's own scheme. In the window the page's main road is the web process
// extension, which claims the token by a message and gets the bytes in a sealed memory
// file that it copies into an ArrayBuffer of the page (src/platform/web_extension);
// elsewhere the page fetches the address once and gets the raw bytes. Either road takes
// the token: it serves once and lapses after kTransferLifetime, and nothing else is
// reachable through these addresses. Safe to use from the command worker and the main
// loop at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/result.h"

namespace ov {

inline constexpr std::chrono::seconds kTransferLifetime{30};
// Below the own origin: "ostravane://localhost/.transfer/<token>".
inline constexpr std::string_view kTransferPathPrefix = "/.transfer/";

class ByteTransfers {
 public:
  using Clock = std::chrono::steady_clock;

  // Holds `bytes` for one fetch and answers its token (64 lower-case hex digits). Fails
  // only when the system gives no random bytes.
  Result<std::string> offer(std::string bytes, Clock::time_point now = Clock::now());
  // The bytes of a token that has not lapsed; the token is gone afterwards either way.
  std::optional<std::string> take(std::string_view token, Clock::time_point now = Clock::now());
  // Drops every transfer whose time is up, so bytes the page never fetched are freed.
  void drop_lapsed(Clock::time_point now = Clock::now());
  std::size_t held() const;

 private:
  struct Held {
    std::string bytes;
    Clock::time_point lapses;
  };
  void drop_lapsed_locked(Clock::time_point now);

  mutable std::mutex mutex_;
  std::unordered_map<std::string, Held> held_;
};

// The address the page fetches a token's bytes from.
std::string transfer_address(std::string_view token);
// The token of a transfer address of the own origin; nullopt for every other address.
// An address under the transfer path that names no well-formed token answers "" (it is
// still a transfer address, and must not fall through to the interface's files).
std::optional<std::string> transfer_token_of_address(std::string_view address);

}  // namespace ov
