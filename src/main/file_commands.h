// Bodies of the file and folder commands. Paths are used exactly as received.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "host_services.h"

namespace ov {

bool fs_path_exists(const std::string& path);
Result<std::string> fs_read_text_file(const std::string& path);
Result<std::vector<std::uint8_t>> fs_read_binary_file(const std::string& path);
// The file's bytes as standard base64 text: how fs_read_binary_file answers the page, since a
// JSON text is parsed far faster than a JSON list of one number per byte.
Result<std::string> fs_read_binary_file_base64(const std::string& path);
Status<> fs_write_text_file(const std::string& path, const std::string& content);
Status<> fs_write_binary_file(const std::string& path, const std::vector<std::uint8_t>& data);
Status<> fs_copy_file(const std::string& source_path, const std::string& dest_path);
Status<> fs_move_file(const std::string& source_path, const std::string& dest_path);
Status<> fs_delete_file(const std::string& path);
Result<std::string> fs_get_downloads_dir(HostServices& host);
Status<> fs_open_folder(HostServices& host, const std::string& path);
Status<> fs_open_path(HostServices& host, const std::string& path);

}  // namespace ov
