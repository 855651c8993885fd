#include "core/in_place_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/os_error.h"
#include "core/whole_file.h"

// A rewrite in place first writes the whole new content to a journal and flushes it, then
// overwrites the file from it, cuts the file, flushes it and removes the journal. A crash
// before the journal is complete leaves the file untouched; a crash after leaves a journal
// from which the overwrite is done again (sweep_stale_temporary_files*), so that the file
// ends wholly old or wholly new.
//
// The journal holds, in this order: the new content; a checksum of each stretch of the old
// content (see old_stretch_end); the path of the file; and a tail of fixed size: a mark,
// the file's device and inode, the new and the old length, the path's length, where the
// journal was kept, and a checksum of everything before it. The tail comes last so that a
// journal cut short anywhere lacks it or fails its checksum.

namespace ov {
namespace fs = std::filesystem;
namespace {

// The file's first `size` bytes.
Result<std::string> read_at_start(int fd, std::uint64_t size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(os_error_text(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

// Puts `old` back as the whole content of the file; false when that failed too.
bool put_back(int fd, std::string_view old) {
  return write_all_at(fd, old, 0) && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 && ::fsync(fd) == 0;
}

// The pieces in which journals and files are written and read; each step of a rewrite in
// place is seen by the watch once per piece.
constexpr std::size_t kPiece = std::size_t{1} << 16;
// The old content is summed in stretches of this size at most: one disk sector, the unit a
// disk writes whole, so that a power loss during the overwrite too leaves each stretch old
// or new (a kill leaves whole pages, which are whole sectors).
constexpr std::uint64_t kStretch = 512;
constexpr std::string_view kJournalMark = "ovjrnl01";
constexpr std::size_t kJournalTailSize = kJournalMark.size() + 7 * 8;

// Where a journal was kept: beside its file, or in the journal folder.
enum class JournalPlace : std::uint64_t { beside = 0, apart = 1 };

// A 64-bit checksum of a run of bytes given in any number of parts; not a cryptographic
// one, for it only has to tell a damaged or changed run from the one summed.
class Checksum {
 public:
  void add(std::string_view bytes) {
    length_ += bytes.size();
    if (pending_size_ > 0) {
      const std::size_t taken = std::min(bytes.size(), sizeof pending_ - pending_size_);
      std::memcpy(pending_ + pending_size_, bytes.data(), taken);
      pending_size_ += taken;
      bytes.remove_prefix(taken);
      if (pending_size_ < sizeof pending_) return;
      state_ = mix(state_, word_at(pending_));
      pending_size_ = 0;
    }
    for (; bytes.size() >= 8; bytes.remove_prefix(8)) state_ = mix(state_, word_at(bytes.data()));
    std::memcpy(pending_, bytes.data(), bytes.size());
    pending_size_ = bytes.size();
  }

  std::uint64_t value() const {
    std::uint64_t state = state_;
    if (pending_size_ > 0) {
      char last[8] = {};
      std::memcpy(last, pending_, pending_size_);
      state = mix(state, word_at(last));
    }
    state ^= length_;
    state ^= state >> 33;
    state *= 0xff51afd7ed558ccdull;
    state ^= state >> 33;
    state *= 0xc4ceb9fe1a85ec53ull;
    return state ^ (state >> 33);
  }

 private:
  static std::uint64_t word_at(const char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }
  static std::uint64_t rotate(std::uint64_t value, int by) { return (value << by) | (value >> (64 - by)); }
  static std::uint64_t mix(std::uint64_t state, std::uint64_t word) {
    word = rotate(word * 0x87c37b91114253d5ull, 31) * 0x4cf5ad432745937full;
    return rotate(state ^ word, 27) * 5 + 0x52dce729;
  }

  std::uint64_t state_ = 0x9e3779b97f4a7c15ull;
  std::uint64_t length_ = 0;
  char pending_[8] = {};
  std::size_t pending_size_ = 0;
};

std::uint64_t checksum_of(std::string_view bytes) {
  Checksum sum;
  sum.add(bytes);
  return sum.value();
}

void put_number(std::string& out, std::uint64_t value) {
  for (int byte = 0; byte < 8; ++byte) out.push_back(static_cast<char>((value >> (8 * byte)) & 0xff));
}

std::uint64_t number_at(std::string_view bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (int byte = 7; byte >= 0; --byte)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(byte)]);
  return value;
}

// The end of the stretch that starts at `at`: the next multiple of kStretch, or the new or
// the old length where one comes first. A rewrite stopped at any point leaves each stretch
// wholly old or wholly new: the overwrite goes from the start in pieces that end on
// stretch ends (or at the new length), and the kernel takes writes in whole pages and puts
// them on the disk in whole sectors.
std::uint64_t old_stretch_end(std::uint64_t at, std::uint64_t new_size, std::uint64_t old_size) {
  std::uint64_t end = (at / kStretch + 1) * kStretch;
  if (new_size > at) end = std::min(end, new_size);
  if (old_size > at) end = std::min(end, old_size);
  return end;
}

// How many stretches the old content has: one per kStretch begun, and one more where the
// new length cuts one of them.
std::uint64_t old_stretch_count(std::uint64_t old_size, std::uint64_t new_size) {
  const std::uint64_t count = old_size / kStretch + (old_size % kStretch != 0 ? 1 : 0);
  const bool cut_by_new = new_size > 0 && new_size < old_size && new_size % kStretch != 0;
  return count + (cut_by_new ? 1 : 0);
}

// Reads a file onwards from an offset in runs of a chosen length.
class SequentialReader {
 public:
  SequentialReader(int fd, std::uint64_t offset) : fd_(fd), offset_(offset) {}

  // The next `count` bytes, valid until the next call; fails when the file ends first.
  Result<std::string_view> take(std::size_t count) {
    if (buffer_.size() - start_ < count) {
      buffer_.erase(0, start_);
      start_ = 0;
      std::size_t have = buffer_.size();
      buffer_.resize(std::max(count, kPiece));
      while (have < count) {
        ssize_t got = ::pread(fd_, buffer_.data() + have, buffer_.size() - have, static_cast<off_t>(offset_));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(os_error_text(errno));
        if (got == 0) return fail(std::string("the file ended early"));
        have += static_cast<std::size_t>(got);
        offset_ += static_cast<std::uint64_t>(got);
      }
      buffer_.resize(have);
    }
    std::string_view taken(buffer_.data() + start_, count);
    start_ += count;
    return taken;
  }

 private:
  int fd_;
  std::uint64_t offset_;
  std::string buffer_;
  std::size_t start_ = 0;
};

Status<> watch_step(const InPlaceWatch& watch, InPlaceStep step, std::uint64_t bytes) {
  return watch ? watch(step, bytes) : Status<>(kDone);
}

// Writes a journal in pieces, summing what it writes; the watch sees each piece.
class JournalWriter final : public ByteSink {
 public:
  JournalWriter(int fd, const InPlaceWatch& watch) : fd_(fd), watch_(watch) { buffer_.reserve(kPiece); }

  Status<> write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const std::size_t taken = std::min(kPiece - buffer_.size(), bytes.size());
      buffer_.append(bytes.substr(0, taken));
      bytes.remove_prefix(taken);
      if (buffer_.size() == kPiece)
        if (auto flushed = flush(); !flushed) return flushed;
    }
    return kDone;
  }

  // How many bytes were given so far.
  std::uint64_t size() const { return written_ + buffer_.size(); }

  // Ends the journal with the checksum of all that came before and flushes it.
  Status<> finish() {
    if (auto flushed = flush(); !flushed) return flushed;
    std::string sum;
    put_number(sum, checksum_.value());
    if (auto written = write_all(fd_, sum); !written) return written;
    if (::fsync(fd_) != 0) return fail(os_error_text(errno));
    return kDone;
  }

 private:
  Status<> flush() {
    if (buffer_.empty()) return kDone;
    checksum_.add(buffer_);
    if (auto written = write_all(fd_, buffer_); !written) return written;
    written_ += buffer_.size();
    buffer_.clear();
    return watch_step(watch_, InPlaceStep::writing_journal, written_);
  }

  int fd_;
  const InPlaceWatch& watch_;
  std::string buffer_;
  std::uint64_t written_ = 0;
  Checksum checksum_;
};

// The journal file of one rewrite: removed when it goes out of scope unless kept.
class JournalFile {
 public:
  JournalFile() = default;
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;
  ~JournalFile() {
    if (kept_ && fd_ >= 0) ::close(fd_);
    if (!kept_) remove();
  }

  // Fails with the errno of the last attempt.
  int create_in(const fs::path& folder, const fs::path& target, JournalPlace place) {
    const int fd = open_new_file(
        folder, [&](unsigned random) { return journal_file_name(target, ::getpid(), random); }, O_RDWR, 0600, path_);
    if (fd < 0) return -fd;
    fd_ = fd;
    folder_ = folder;
    place_ = place;
    return 0;
  }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  const fs::path& folder() const { return folder_; }
  JournalPlace place() const { return place_; }

  // Leaves the journal for a later sweep to finish its rewrite.
  void keep() { kept_ = true; }

  // The rewrite is over: the journal goes, and its folder is flushed so that it does not
  // come back after a power loss to be done again over a later change.
  void remove() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    flush_folder(folder_);
    path_.clear();
  }

 private:
  int fd_ = -1;
  std::string path_;
  fs::path folder_;
  JournalPlace place_ = JournalPlace::beside;
  bool kept_ = false;
};

// Makes the journal folder, for the owner alone (a journal holds a file's whole content).
Status<> make_journal_folder(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return kDone;
  if (auto made = create_parent_folders(folder.string()); !made) return made;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error_text(errno));
  flush_folder(folder.parent_path());
  return kDone;
}

// A journal goes beside its file, where the rules for what a save leaves find it and it
// stays on the file's own disk; in the journal folder when that folder takes no new file.
Status<> create_journal(JournalFile& journal, const fs::path& target) {
  int error = journal.create_in(target.parent_path(), target, JournalPlace::beside);
  if (error == 0) return kDone;
  if (!refuses_new_files(error)) return fail(os_error_text(error));
  const fs::path folder = journal_folder();
  if (folder.empty()) return fail(std::string("its folder takes no new file, and there is no folder for its journal"));
  const std::string elsewhere =
      "its folder takes no new file, and its journal cannot be kept in \"" + folder.string() + "\": ";
  if (auto made = make_journal_folder(folder); !made) return fail(elsewhere + made.error());
  error = journal.create_in(folder, target, JournalPlace::apart);
  if (error != 0) return fail(elsewhere + os_error_text(error));
  return kDone;
}

// Sums each stretch of the file's old content into the journal.
Status<> write_old_sums(JournalWriter& writer, int file, std::uint64_t old_size, std::uint64_t new_size) {
  SequentialReader old(file, 0);
  std::string sum;
  for (std::uint64_t at = 0; at < old_size;) {
    const std::uint64_t end = old_stretch_end(at, new_size, old_size);
    auto stretch = old.take(static_cast<std::size_t>(end - at));
    if (!stretch) return fail(std::move(stretch.error()));
    sum.clear();
    put_number(sum, checksum_of(*stretch));
    if (auto written = writer.write(sum); !written) return written;
    at = end;
  }
  return kDone;
}

// Writes the whole journal of a rewrite of `file` (as it is now: `info`) with the content
// of `source`, and flushes it and its folder. Answers the new content's length.
Result<std::uint64_t> write_journal(const JournalFile& journal, int file, const struct stat& info,
                                    const fs::path& target, ByteSource& source, const InPlaceWatch& watch) {
  const auto old_size = static_cast<std::uint64_t>(info.st_size);
  std::error_code error;
  const std::string recorded = fs::absolute(target, error).string();
  const std::uint64_t expected_size =
      source.size() + 8 * old_stretch_count(old_size, source.size()) + recorded.size() + kJournalTailSize;
  if (auto reserved = reserve_room(journal.fd(), 0, expected_size); !reserved) return fail(std::move(reserved.error()));

  JournalWriter writer(journal.fd(), watch);
  if (auto written = source.write_to(writer); !written) return fail(std::move(written.error()));
  const std::uint64_t new_size = writer.size();
  if (auto summed = write_old_sums(writer, file, old_size, new_size); !summed) return fail(std::move(summed.error()));
  std::string tail(kJournalMark);
  put_number(tail, static_cast<std::uint64_t>(info.st_dev));
  put_number(tail, static_cast<std::uint64_t>(info.st_ino));
  put_number(tail, new_size);
  put_number(tail, old_size);
  put_number(tail, recorded.size());
  put_number(tail, static_cast<std::uint64_t>(journal.place()));
  if (auto written = writer.write(recorded); !written) return fail(std::move(written.error()));
  if (auto written = writer.write(tail); !written) return fail(std::move(written.error()));
  if (auto finished = writer.finish(); !finished) return fail(std::move(finished.error()));
  flush_folder(journal.folder());
  if (auto seen = watch_step(watch, InPlaceStep::journal_kept, new_size); !seen) return fail(std::move(seen.error()));
  return new_size;
}

// Writes the journal's content over the file from its start, then cuts the file to its
// end and flushes it: the overwrite of a rewrite in place, and its finishing from a journal
// a crash left. One flush does: until the journal is removed, any mix of the two contents
// is finished from it again.
Status<> write_in(int file, int journal, std::uint64_t size, const InPlaceWatch& watch) {
  if (auto reserved = reserve_room(file, 0, size); !reserved) return reserved;
  SequentialReader content(journal, 0);
  for (std::uint64_t done = 0; done < size;) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - done));
    auto bytes = content.take(piece);
    if (!bytes) return fail(std::move(bytes.error()));
    if (auto written = write_all_at(file, *bytes, done); !written) return written;
    done += piece;
    if (auto seen = watch_step(watch, InPlaceStep::overwriting, done); !seen) return seen;
  }
  if (auto seen = watch_step(watch, InPlaceStep::overwritten, size); !seen) return seen;
  if (::ftruncate(file, static_cast<off_t>(size)) != 0 || ::fsync(file) != 0) return fail(os_error_text(errno));
  return watch_step(watch, InPlaceStep::cut, size);
}

// What a journal's tail says.
struct JournalRecord {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t new_size = 0;
  std::uint64_t old_size = 0;
  JournalPlace place = JournalPlace::beside;
  std::string path;
  std::uint64_t journal_size = 0;  // where the checksum ends it
};

// The record of a journal whose tail is there and adds up to its length; nullopt for one
// cut short (or not a journal at all). Its checksum is not looked at yet.
std::optional<JournalRecord> read_journal_tail(int fd) {
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size < kJournalTailSize) return std::nullopt;
  SequentialReader reader(fd, size - kJournalTailSize);
  auto tail = reader.take(kJournalTailSize);
  if (!tail || !tail->starts_with(kJournalMark)) return std::nullopt;
  const std::size_t at = kJournalMark.size();
  JournalRecord record;
  record.device = number_at(*tail, at);
  record.inode = number_at(*tail, at + 8);
  record.new_size = number_at(*tail, at + 16);
  record.old_size = number_at(*tail, at + 24);
  const std::uint64_t path_size = number_at(*tail, at + 32);
  const std::uint64_t place = number_at(*tail, at + 40);
  if (place > static_cast<std::uint64_t>(JournalPlace::apart)) return std::nullopt;
  record.place = static_cast<JournalPlace>(place);
  // Each part is bounded by the journal's length first, so their sum cannot overflow.
  if (record.new_size > size || path_size > size || record.old_size / kStretch > size) return std::nullopt;
  const std::uint64_t sums = 8 * old_stretch_count(record.old_size, record.new_size);
  if (sums > size || record.new_size + sums + path_size + kJournalTailSize != size) return std::nullopt;
  SequentialReader path_reader(fd, record.new_size + sums);
  auto path = path_reader.take(static_cast<std::size_t>(path_size));
  if (!path) return std::nullopt;
  record.path = std::string(*path);
  record.journal_size = size;
  return record;
}

bool journal_checksum_holds(int fd, const JournalRecord& record) {
  SequentialReader reader(fd, 0);
  Checksum sum;
  for (std::uint64_t left = record.journal_size - 8; left > 0;) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, left));
    auto bytes = reader.take(piece);
    if (!bytes) return false;
    sum.add(*bytes);
    left -= piece;
  }
  auto stored = reader.take(8);
  return stored && number_at(*stored, 0) == sum.value();
}

// What the interrupted rewrite left of a file, as its journal tells.
enum class Left { changed_since, part_written, written };

// Compares the file (`size` bytes long) with what its interrupted rewrite could have left:
// each stretch wholly new or wholly old (see the rule at finish_or_drop_journal).
Result<Left> compare_with_journal(int file, std::uint64_t size, int journal, const JournalRecord& record) {
  const std::uint64_t new_size = record.new_size;
  const std::uint64_t old_size = record.old_size;
  if (size < std::min(new_size, old_size) || size > std::max(new_size, old_size)) return Left::changed_since;
  SequentialReader found(file, 0);
  SequentialReader content(journal, 0);
  SequentialReader sums(journal, new_size);
  bool all_new = size == new_size;
  for (std::uint64_t at = 0; at < size;) {
    const std::uint64_t end = old_stretch_end(at, new_size, old_size);
    auto bytes = found.take(static_cast<std::size_t>(std::min(end, size) - at));
    if (!bytes) return fail(std::move(bytes.error()));
    bool is_new = false;
    bool is_old = false;
    if (at < new_size) {
      auto expected = content.take(static_cast<std::size_t>(end - at));
      if (!expected) return fail(std::move(expected.error()));
      is_new = expected->substr(0, bytes->size()) == *bytes;
    }
    if (at < old_size) {
      auto sum = sums.take(8);
      if (!sum) return fail(std::move(sum.error()));
      is_old = at + bytes->size() == end && checksum_of(*bytes) == number_at(*sum, 0);
    }
    if (!is_new && !is_old) return Left::changed_since;
    all_new = all_new && is_new;
    at = end;
  }
  return all_new ? Left::written : Left::part_written;
}

// Where the file of a journal is now.
enum class Search { found, gone, out_of_reach };
struct FoundFile {
  Search search;
  fs::path path;
};

// The file of a journal: by its name beside a journal kept beside it (a folder moved
// whole still finds it), by the recorded path for one kept in the journal folder. Only the
// recorded device and inode make it the file.
FoundFile find_journal_file(const fs::path& journal_folder_found_in, const JournalRecord& record) {
  const fs::path recorded(record.path);
  const fs::path path = record.place == JournalPlace::beside
                            ? in_folder(journal_folder_found_in, recorded.filename().string())
                            : recorded;
  struct stat info{};
  if (::stat(path.c_str(), &info) == 0) {
    const bool same = S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_dev) == record.device &&
                      static_cast<std::uint64_t>(info.st_ino) == record.inode;
    return {same ? Search::found : Search::gone, path};
  }
  if (errno != ENOENT) return {Search::out_of_reach, path};
  // A file elsewhere whose folder is not there either may be on a disk not attached now.
  struct stat folder{};
  const bool folder_there = ::stat(path.parent_path().c_str(), &folder) == 0;
  return {folder_there ? Search::gone : Search::out_of_reach, path};
}

}  // namespace

// A journal that an ended process left: its rewrite finished from it, or the journal
// dropped. True when the journal is gone.
//
// The rule that keeps a journal from being written over a file that changed after it. The
// file is written in from the journal only when all of these hold:
// - The journal is complete: its tail is there, its parts add up to its length and its
//   checksum holds. A journal cut short was being written when its writer stopped; the file
//   was not touched yet (the overwrite starts only once the journal is flushed), so the
//   journal is dropped and the file stays wholly old.
// - The file found (by its name beside a journal kept there, else by the recorded path) is
//   the file the journal was written for: the same device and inode. A file replaced since
//   (a save through a temporary file, another program's save, a file removed and made
//   again) is another file, and the journal is dropped.
// - The file reads as the interrupted rewrite could have left it: its length lies between
//   the old and the new length, and each stretch of it (old_stretch_end) reads as the new
//   content there or as the old one (the journal keeps a checksum of each old stretch).
//   This is what tells a file torn by the crash from one that another program changed in
//   place since, or a new file that took over the inode number. The times of the files
//   cannot tell them apart: the interrupted overwrite itself made the file newer than its
//   journal, just as a later change would, and a crash leaves no mark of when it came. A
//   file that reads as old and new stretches only is one this rewrite alone touched (or
//   one put back to the old content whole, where the new content is as right), and
//   finishing it gives the content that was being saved; a file that reads wholly new
//   already only loses the journal.
// Otherwise the journal is dropped and the file left as it is. A journal whose file cannot
// be reached or written now (its folder is missing, as on a disk not attached; the file
// refuses writing) is kept for a later try, and one whose finishing fails half way too:
// what it wrote is new stretches, which a later try finishes.
Result<bool> finish_or_drop_journal(const fs::path& folder, const std::string& name) {
  const fs::path journal_path = in_folder(folder, name);
  auto kept = [](std::string why) { return Result<bool>(fail(std::move(why))); };
  Descriptor journal(::open(journal_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (journal.get() < 0) return kept("its journal cannot be opened: " + os_error_text(errno));
  auto drop = [&] {
    journal.close();
    const bool gone = ::unlink(journal_path.c_str()) == 0;
    flush_folder(folder);
    return Result<bool>(gone);
  };
  struct stat journal_info{};
  if (::fstat(journal.get(), &journal_info) != 0) return kept("its journal cannot be read: " + os_error_text(errno));
  if (!S_ISREG(journal_info.st_mode))
    return kept("its journal is " + std::string(file_kind_text(journal_info.st_mode)) + ", not a regular file");
  auto record = read_journal_tail(journal.get());
  if (!record || !journal_checksum_holds(journal.get(), *record)) return drop();

  const FoundFile found = find_journal_file(folder, *record);
  if (found.search == Search::gone) return drop();
  if (found.search == Search::out_of_reach)
    return kept("the file its journal names, \"" + found.path.string() + "\", cannot be reached");
  Descriptor file(::open(found.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return kept("the file cannot be opened to finish it: " + os_error_text(errno));
  struct stat info{};
  if (::fstat(file.get(), &info) != 0) return kept("the file cannot be read: " + os_error_text(errno));
  if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_dev) != record->device ||
      static_cast<std::uint64_t>(info.st_ino) != record->inode)
    return drop();
  if (int flags = ::fcntl(file.get(), F_GETFL); flags >= 0) (void)::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
  auto left = compare_with_journal(file.get(), static_cast<std::uint64_t>(info.st_size), journal.get(), *record);
  if (!left) return kept("the file cannot be compared with its journal: " + left.error());
  if (*left == Left::part_written) {
    if (auto written = write_in(file.get(), journal.get(), record->new_size, {}); !written)
      return kept("finishing it from its journal failed: " + written.error());
    if (file.close() != 0) return kept("finishing it from its journal failed: " + os_error_text(errno));
  }
  return drop();
}

// Rewrites the file itself: what a file with other names needs (they keep sharing the new
// content), and what is left when the folder takes no temporary file or the owner cannot be
// kept. The room for the new content is reserved before anything changes, so a full disk
// refuses the write with the file as it was. The new content goes to a journal first, and
// only once that is complete and flushed is it written over the old content from the
// start, the file cut to its end only once it is all written: at no point is the file
// emptied first, and a crash half way leaves the journal that finishes it (the rule at
// finish_or_drop_journal). A write that fails all the same puts the old bytes back.
Status<> write_in_place(const std::string& shown, const fs::path& target, ByteSource& source,
                        const InPlaceWatch& watch) {
  Descriptor file(::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return fail(os_error_text(errno));
  struct stat info{};
  if (::fstat(file.get(), &info) != 0) return fail(os_error_text(errno));
  if (!S_ISREG(info.st_mode)) return fail(not_a_regular_target(shown, info.st_mode));
  if (int flags = ::fcntl(file.get(), F_GETFL); flags >= 0) (void)::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
  auto left_as_it_was = [&](const std::string& why) {
    return fail(cannot_write(shown, why + "; the file is left as it was"));
  };

  if (auto reserved = reserve_room(file.get(), 0, source.size()); !reserved) return left_as_it_was(reserved.error());
  const auto old_size = static_cast<std::uint64_t>(info.st_size);
  // A file too large to hold in memory is rewritten without the copy to put back.
  std::optional<std::string> old;
  if (old_size <= kMaxWholeFileBytes) {
    auto read = read_at_start(file.get(), old_size);
    if (!read) return fail(read.error());
    old = std::move(*read);
  }
  JournalFile journal;
  if (auto created = create_journal(journal, target); !created) return left_as_it_was(created.error());
  auto journaled = write_journal(journal, file.get(), info, target, source, watch);
  if (!journaled) return left_as_it_was(journaled.error());

  Status<> written = write_in(file.get(), journal.fd(), *journaled, watch);
  if (written) {
    if (file.close() != 0) return fail(os_error_text(errno));
    journal.remove();
    return kDone;
  }
  if (old && put_back(file.get(), *old)) return left_as_it_was(written.error());
  // The file is torn now; the journal finishes it once this process has ended.
  journal.keep();
  return fail(cannot_write(shown, written.error() +
                                      "; the file could not be put back as it was, and its new content is kept in \"" +
                                      journal.path() + "\""));
}

bool journal_concerns(const fs::path& journal_path, const std::optional<FileIdentity>& file) {
  Descriptor journal(::open(journal_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (journal.get() < 0) return false;
  auto record = read_journal_tail(journal.get());
  return !record || (file && record->device == file->first && record->inode == file->second);
}

}  // namespace ov
