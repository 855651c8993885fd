#include "byte_transfers.h"

#include "core/random_hex.h"
#include "page_bridge.h"

namespace ov {
namespace {

constexpr std::size_t kTokenBytes = 32;

Result<std::string> random_token() { return random_hex(kTokenBytes, "a transfer token"); }

bool is_token(std::string_view text) {
  if (text.size() != kTokenBytes * 2) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

Result<std::string> ByteTransfers::offer(std::string bytes, Clock::time_point now) {
  auto token = random_token();
  if (!token) return token;
  std::lock_guard lock(mutex_);
  drop_lapsed_locked(now);
  held_[*token] = Held{std::move(bytes), now + kTransferLifetime};
  return token;
}

std::optional<std::string> ByteTransfers::take(std::string_view token, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto found = held_.find(std::string(token));
  if (found == held_.end()) return std::nullopt;
  Held entry = std::move(found->second);
  held_.erase(found);
  if (now >= entry.lapses) return std::nullopt;
  return std::move(entry.bytes);
}

void ByteTransfers::drop_lapsed(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  drop_lapsed_locked(now);
}

void ByteTransfers::drop_lapsed_locked(Clock::time_point now) {
  std::erase_if(held_, [now](const auto& entry) { return now >= entry.second.lapses; });
}

std::size_t ByteTransfers::held() const {
  std::lock_guard lock(mutex_);
  return held_.size();
}

std::string transfer_address(std::string_view token) {
  return std::string(kOwnOrigin) + std::string(kTransferPathPrefix) + std::string(token);
}

std::optional<std::string> transfer_token_of_address(std::string_view address) {
  if (!is_own_origin(address)) return std::nullopt;
  std::size_t path_start = address.find_first_of("/?#", address.find("://") + 3);
  if (path_start == std::string_view::npos || address[path_start] != '/') return std::nullopt;
  std::string_view path = address.substr(path_start);
  path = path.substr(0, path.find_first_of("?#"));
  if (path.substr(0, kTransferPathPrefix.size()) != kTransferPathPrefix) return std::nullopt;
  std::string_view token = path.substr(kTransferPathPrefix.size());
  return is_token(token) ? std::string(token) : std::string();
}

}  // namespace ov
