#include "core/folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "core/os_error.h"
#include "core/whole_file.h"

namespace ov {
namespace fs = std::filesystem;

std::string_view entry_kind_text(mode_t mode) { return S_ISREG(mode) ? "a file" : file_kind_text(mode); }

Status<> create_folders(const fs::path& folder) {
  if (folder.empty()) return kDone;
  std::error_code error;
  fs::create_directories(folder, error);
  if (!error) return kDone;
  // The nearest entry on the way that exists: when it is no folder, it is what stopped us.
  for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode))
        return fail("\"" + at.string() + "\" is " + std::string(entry_kind_text(info.st_mode)) + ", not a folder");
      break;
    }
    // A link whose folder is gone takes the folder's name; the system would say only that
    // the name exists.
    if (errno == ENOENT && ::lstat(at.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
      return fail("\"" + at.string() + "\" is a link to a missing folder");
    if (at == at.parent_path()) break;
  }
  return fail(os_error_text(error));
}

}  // namespace ov
