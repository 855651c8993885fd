// The command update_check_latest: fetch the signed release manifest, verify it, compare
// its version with the running program's, and answer what was found.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"
#include "update/http_client.h"

namespace ov::update {

inline constexpr std::chrono::milliseconds kRequestTimeout{20000};
inline constexpr std::string_view kManifestPath = "/ostravane/latest.json";
inline constexpr std::string_view kDefaultChannel = "stable";

// Fixed when the program is built (CMake cache variables, see CMakeLists.txt).
struct UpdateSettings {
  std::string manifest_host;    // host[:port] of the static-file host
  std::string public_key;       // base64; empty or "PLACEHOLDER" in a build without a key
  std::string web_domain;       // named in the message about an unsigned manifest
  std::string trusted_ca_file;  // test builds only; see HttpClientOptions
};

struct ServiceError {
  std::string code;
  std::string message;
};

struct UpdateCheckResult {
  std::string currentVersion;
  std::string latestVersion;
  bool updateAvailable = false;
  bool upgradeRequired = false;
  std::string channel;
  std::string notes;
  std::optional<std::string> publishedAt;
  std::optional<std::string> downloadUrl;
  std::optional<std::string> filename;
  std::optional<std::string> sha256;
  std::optional<std::uint64_t> size;
  std::optional<std::string> minSupportedVersion;
};

// The twelve keys, in this order, absent values as null.
Json to_json(const UpdateCheckResult& result);
// {"code", "message"}.
Json to_json(const ServiceError& error);

std::string manifest_address(std::string_view host);
// The address with one more query parameter t=<milliseconds>, joined with "?" or "&".
std::string cache_busting_address(std::string_view address, std::uint64_t now_millis);
std::uint64_t now_millis();

struct UpdateCheckInput {
  std::optional<std::string> channel;
  std::string current_version;
  std::uint64_t now_millis = 0;
};

Result<UpdateCheckResult, ServiceError> check_latest_release(const UpdateCheckInput& input,
                                                             const UpdateSettings& settings,
                                                             HttpClient& client);

// The command body: the real HTTP client, the clock, the settings given. A stop asked
// of `cancel` (the program closing) ends the request under way as a NETWORK_ERROR.
Result<UpdateCheckResult, ServiceError> update_check_latest(
    const std::optional<std::string>& channel, std::string_view current_version,
    const UpdateSettings& settings, std::stop_token cancel = {});

}  // namespace ov::update
