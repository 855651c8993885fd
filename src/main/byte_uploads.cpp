#include "byte_uploads.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/os_error.h"
#include "core/random_hex.h"

namespace ov {
namespace {

constexpr std::size_t kTokenBytes = 32;
// What keeps the bytes as they were checked: no write, no shrinking, no growing.
constexpr int kRequiredSeals = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW;
constexpr std::uint64_t kMebibyte = 1024 * 1024;

std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + kMebibyte - 1) / kMebibyte) + " MB"; }

// Why a handed-over file is not taken, or nothing.
std::optional<std::string> refusal_of_file(int fd, std::uint64_t byte_length) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return "The upload's file cannot be examined: " + os_error_text(errno);
  if (!S_ISREG(info.st_mode)) return std::string("The upload is not a memory file.");
  const int seals = ::fcntl(fd, F_GET_SEALS);
  if (seals < 0 || (seals & kRequiredSeals) != kRequiredSeals)
    return std::string("The upload's file is not sealed against change.");
  if (static_cast<std::uint64_t>(info.st_size) != byte_length)
    return "The upload's file holds " + std::to_string(info.st_size) + " bytes, not the " +
           std::to_string(byte_length) + " announced.";
  return std::nullopt;
}

}  // namespace

UploadedBytes::UploadedBytes(UploadedBytes&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

UploadedBytes& UploadedBytes::operator=(UploadedBytes&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

UploadedBytes::~UploadedBytes() { release(); }

void UploadedBytes::release() {
  if (data_ != nullptr) ::munmap(data_, size_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  data_ = nullptr;
  size_ = 0;
}

Result<UploadedBytes> UploadedBytes::map(int fd, std::size_t size) {
  UploadedBytes bytes;
  bytes.fd_ = fd;
  if (size == 0) return bytes;
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return fail("The upload's bytes cannot be read: " + os_error_text(errno));
  bytes.data_ = data;
  bytes.size_ = size;
  return bytes;
}

ByteUploads::~ByteUploads() {
  for (auto& [token, entry] : held_) ::close(entry.fd);
}

Result<std::string> ByteUploads::hold(int fd, std::uint64_t byte_length, Clock::time_point now) {
  auto refuse = [fd](std::string text) -> Result<std::string> {
    ::close(fd);
    return fail(std::move(text));
  };
  if (fd < 0) return fail("The upload holds no file.");
  if (byte_length > kMaxUploadBytes)
    return refuse("The upload is " + megabytes(byte_length) + "; the host takes at most " +
                  megabytes(kMaxUploadBytes) + " at once.");
  if (auto refused = refusal_of_file(fd, byte_length)) return refuse(std::move(*refused));
  auto token = random_hex(kTokenBytes, "an upload token");
  if (!token) return refuse(std::move(token.error()));
  std::lock_guard lock(mutex_);
  drop_lapsed_locked(now);
  if (held_bytes_ + byte_length > kMaxHeldUploadBytes)
    return refuse("The host already holds " + megabytes(held_bytes_) + " of uploads not yet written; " +
                  "try again once they are done.");
  held_[*token] = Held{fd, byte_length, now + kUploadLifetime};
  held_bytes_ += byte_length;
  return token;
}

Result<UploadedBytes> ByteUploads::claim(std::string_view token, Clock::time_point now) {
  Held entry;
  {
    std::lock_guard lock(mutex_);
    auto found = held_.find(std::string(token));
    if (found == held_.end()) return fail(std::string(kUploadGoneText));
    entry = found->second;
    found->second.fd = -1;
    forget_locked(found);
  }
  if (now >= entry.lapses) {
    ::close(entry.fd);
    return fail(std::string(kUploadGoneText));
  }
  return UploadedBytes::map(entry.fd, static_cast<std::size_t>(entry.size));
}

void ByteUploads::drop_lapsed(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  drop_lapsed_locked(now);
}

void ByteUploads::drop_lapsed_locked(Clock::time_point now) {
  for (auto entry = held_.begin(); entry != held_.end();) {
    auto next = std::next(entry);
    if (now >= entry->second.lapses) forget_locked(entry);
    entry = next;
  }
}

void ByteUploads::forget_locked(std::unordered_map<std::string, Held>::iterator entry) {
  if (entry->second.fd >= 0) ::close(entry->second.fd);
  held_bytes_ -= entry->second.size;
  held_.erase(entry);
}

std::size_t ByteUploads::held() const {
  std::lock_guard lock(mutex_);
  return held_.size();
}

std::uint64_t ByteUploads::held_bytes() const {
  std::lock_guard lock(mutex_);
  return held_bytes_;
}

}  // namespace ov
