// Bodies of the file and folder commands. Paths are used exactly as received.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "byte_transfers.h"
#include "core/json.h"
#include "core/result.h"
#include "host/host_services.h"

namespace ov {

bool fs_path_exists(const std::string& path);
Result<std::string> fs_read_text_file(const std::string& path);
Result<std::vector<std::uint8_t>> fs_read_binary_file(const std::string& path);
// How fs_read_binary_file answers the page: the file's bytes are held for one fetch of the
// host's own scheme, and the answer is {"url": that address, "byteLength": the size}. A
// 50 MB archive so reaches the page as raw bytes instead of a text in a script message.
Result<Json> fs_read_binary_file_transfer(const std::string& path, ByteTransfers& transfers);
// The file's bytes as standard base64 text: the answer where no transfers can be offered.
Result<std::string> fs_read_binary_file_base64(const std::string& path);
// The contents come as a command argument (payload_argument.h): inline or as an upload.
Status<> fs_write_text_file(const std::string& path, std::string_view content);
Status<> fs_write_binary_file(const std::string& path, std::string_view bytes);
Status<> fs_copy_file(const std::string& source_path, const std::string& dest_path);
Status<> fs_move_file(const std::string& source_path, const std::string& dest_path);
Status<> fs_delete_file(const std::string& path);
Result<std::string> fs_get_downloads_dir(HostServices& host);
Status<> fs_open_folder(HostServices& host, const std::string& path);
Status<> fs_open_path(HostServices& host, const std::string& path);

}  // namespace ov
