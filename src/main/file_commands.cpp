#include "file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/atomic_file.h"
#include "core/os_error.h"
#include "core/text.h"
#include "core/user_dirs.h"
#include "core/utf8.h"
#include "core/whole_file.h"
#include "update/strict_base64.h"

namespace ov {
namespace {

// A file's bytes as a save of it left them whole: what a save cut short left is settled first.
Result<std::string> read_file_bytes(const std::string& path) {
  if (auto settled = settle_rewrites_before_reading(path); !settled) return fail(std::move(settled.error()));
  auto bytes = read_whole_file(path);
  if (!bytes) return fail(std::move(bytes.error().message));
  return std::move(*bytes);
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool fs_path_exists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

Result<std::string> fs_read_text_file(const std::string& path) {
  auto bytes = read_file_bytes(path);
  if (bytes && !is_valid_utf8(*bytes)) return fail("stream did not contain valid UTF-8");
  return bytes;
}

Result<std::vector<std::uint8_t>> fs_read_binary_file(const std::string& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return fail(bytes.error());
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

Result<Json> fs_read_binary_file_transfer(const std::string& path, ByteTransfers& transfers) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return fail(bytes.error());
  const std::size_t size = bytes->size();
  auto token = transfers.offer(std::move(*bytes));
  if (!token) return fail(token.error());
  return Json{{"url", transfer_address(*token)}, {"byteLength", size}};
}

Result<std::string> fs_read_binary_file_base64(const std::string& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return fail(bytes.error());
  return update::encode_base64(std::string_view(*bytes));
}

Status<> fs_write_text_file(const std::string& path, std::string_view content) {
  return replace_file_atomically(path, content);
}

Status<> fs_write_binary_file(const std::string& path, std::string_view bytes) {
  return replace_file_atomically(path, bytes);
}

Status<> fs_copy_file(const std::string& source_path, const std::string& dest_path) {
  if (!fs_path_exists(source_path)) return fail("Source file does not exist");
  return copy_file_atomically(source_path, dest_path);
}

Status<> fs_move_file(const std::string& source_path, const std::string& dest_path) {
  if (!fs_path_exists(source_path)) return fail("Source file does not exist");
  if (auto created = create_parent_folders(dest_path); !created) return created;
  // rename() of two names of one file leaves both in place, so a move onto itself is safe.
  if (std::rename(source_path.c_str(), dest_path.c_str()) != 0) return fail(os_error_text(errno));
  return kDone;
}

Status<> fs_delete_file(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return fail("File does not exist");
  if (S_ISDIR(info.st_mode)) return fail("Path points to a directory, expected file");
  if (::unlink(path.c_str()) != 0) return fail(os_error_text(errno));
  return kDone;
}

Result<std::string> fs_get_downloads_dir(HostServices& host) {
  if (auto downloads = host.user_downloads_dir(); downloads && !downloads->empty())
    return *downloads;
  if (auto profile = user_profile_dir()) return *profile + "/Downloads";
  return fail("Unable to resolve Downloads directory");
}

Status<> fs_open_folder(HostServices& host, const std::string& path) {
  if (!fs_path_exists(path)) return fail("Folder does not exist");
  return host.open_with_default_handler(path);
}

Status<> fs_open_path(HostServices& host, const std::string& path) {
  std::string target(trim(path));
  if (target.empty()) return fail("Path is empty");
  bool is_web_address = starts_with(target, "http://") || starts_with(target, "https://");
  if (!is_web_address && !fs_path_exists(target)) return fail("Path does not exist");
  return host.open_with_default_handler(target);
}

}  // namespace ov
