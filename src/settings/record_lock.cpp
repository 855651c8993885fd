/*
 * Serialises record changes with two layers. A process-wide recursive mutex queues threads, and a
 * flock on "records.lock" queues processes. Only the outermost RecordLock on a thread, when depth
 * goes from 0 to 1, opens and locks the file, and the destructor unlocks and closes it when depth
 * returns to 0. Depth and descriptor are per thread, so nested locks on one thread reuse the open
 * file.
 */
#include "settings/record_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "settings/data_dir.h"

namespace ov {
namespace {

// Threads of this process queue on the mutex; processes on the file lock, which the
// outermost holder takes.
std::recursive_mutex& process_lock() {
  static std::recursive_mutex lock;
  return lock;
}

thread_local int depth = 0;
thread_local int lock_fd = -1;

void take_file_lock(const std::filesystem::path& data_folder, bool create_folder) {
  std::error_code ignored;
  if (create_folder) std::filesystem::create_directories(data_folder, ignored);
  const auto file = data_folder / kRecordLockFileName;
  lock_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // If the file cannot be opened, lock_fd stays negative, the change runs under the mutex only,
  // and release_file_lock does nothing.
  if (lock_fd < 0) return;
  // Only EINTR is retried. Any other flock failure leaves the file open but unlocked.
  while (::flock(lock_fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

void release_file_lock() {
  if (lock_fd < 0) return;
  ::flock(lock_fd, LOCK_UN);
  ::close(lock_fd);
  lock_fd = -1;
}

}  // namespace

RecordLock::RecordLock() : RecordLock(resolve_data_dir()) {}

RecordLock::RecordLock(const std::filesystem::path& data_folder) {
  process_lock().lock();
  if (depth++ == 0) take_file_lock(data_folder, true);
}

RecordLock::RecordLock(IfFolderExists) {
  process_lock().lock();
  if (depth++ == 0) take_file_lock(resolve_data_dir(), false);
}

RecordLock::~RecordLock() {
  if (--depth == 0) release_file_lock();
  process_lock().unlock();
}

}  // namespace ov
