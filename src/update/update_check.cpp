#include "update/update_check.h"

#include "core/text.h"
#include "update/canonical_json.h"
#include "update/signed_manifest.h"
#include "update/version.h"

namespace ov::update {
namespace {

constexpr std::string_view kNetworkError = "NETWORK_ERROR";
constexpr std::string_view kReleaseNotFound = "RELEASE_NOT_FOUND";
constexpr std::string_view kInvalidResponse = "INVALID_RESPONSE";
constexpr std::string_view kPublicKeyMissing = "PUBLIC_KEY_MISSING";
constexpr std::string_view kSignatureInvalid = "SIGNATURE_INVALID";

constexpr std::string_view kNetworkPrefix = "无法获取德拉沃版本信息：";
constexpr std::string_view kNoReleaseMessage = "暂无可用的更新版本。";
constexpr std::string_view kNotJsonMessage = "版本信息无法识别，请稍后重试。";
constexpr std::string_view kNoKeyMessage =
    "此安装包未内置版本校验公钥，无法验证版本信息，请从德拉沃官网下载官方安装包。";
constexpr std::string_view kNotObjectMessage = "版本信息格式不正确，应为 JSON 对象。";
constexpr std::string_view kTamperedSuffix = "。版本信息可能被篡改，已拒绝。";
constexpr std::string_view kNoVersionMessage = "版本信息缺少 version 字段。";

Fail<ServiceError> service_error(std::string_view code, std::string message) {
  return {ServiceError{std::string(code), std::move(message)}};
}

Fail<ServiceError> network_error(std::string_view detail) {
  return service_error(kNetworkError, std::string(kNetworkPrefix) + std::string(detail));
}

std::string unsigned_message(std::string_view web_domain) {
  return "版本信息没有签名，已拒绝。请从德拉沃（" + std::string(web_domain) + "）下载官方安装包。";
}

bool has_usable_key(std::string_view key_text) {
  std::string_view key = trim(key_text);
  return !key.empty() && key.find("PLACEHOLDER") == std::string_view::npos;
}

std::optional<std::string> text_member(const Json& object, std::string_view key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// A JSON integer from 0 to 2^64 - 1; fractions, exponent forms and negatives are not.
std::optional<std::uint64_t> size_member(const Json& download) {
  auto found = download.find("size");
  if (found == download.end()) return std::nullopt;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  return std::nullopt;
}

std::string channel_of(const std::optional<std::string>& requested) {
  if (requested) {
    std::string_view trimmed = trim(*requested);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::string(kDefaultChannel);
}

UpdateCheckResult read_result(const Json& manifest, const std::string& latest,
                              const UpdateCheckInput& input) {
  UpdateCheckResult result;
  result.currentVersion = input.current_version;
  result.latestVersion = latest;
  result.updateAvailable = is_newer_version(latest, input.current_version);
  result.minSupportedVersion = text_member(manifest, "minSupportedVersion");
  result.upgradeRequired = result.minSupportedVersion &&
                           is_newer_version(*result.minSupportedVersion, input.current_version);
  result.channel = text_member(manifest, "channel").value_or(channel_of(input.channel));
  result.notes = text_member(manifest, "notes").value_or("");
  result.publishedAt = text_member(manifest, "publishedAt");
  auto download = manifest.find("download");
  if (download != manifest.end() && download->is_object()) {
    result.downloadUrl = text_member(*download, "url");
    result.filename = text_member(*download, "filename");
    result.sha256 = text_member(*download, "sha256");
    result.size = size_member(*download);
  }
  return result;
}

}  // namespace

Json to_json(const UpdateCheckResult& result) {
  Json json = Json::object();
  json["currentVersion"] = result.currentVersion;
  json["latestVersion"] = result.latestVersion;
  json["updateAvailable"] = result.updateAvailable;
  json["upgradeRequired"] = result.upgradeRequired;
  json["channel"] = result.channel;
  json["notes"] = result.notes;
  json["publishedAt"] = result.publishedAt;
  json["downloadUrl"] = result.downloadUrl;
  json["filename"] = result.filename;
  json["sha256"] = result.sha256;
  json["size"] = result.size;
  json["minSupportedVersion"] = result.minSupportedVersion;
  return json;
}

Json to_json(const ServiceError& error) {
  Json json = Json::object();
  json["code"] = error.code;
  json["message"] = error.message;
  return json;
}

std::string manifest_address(std::string_view host) {
  return "https://" + std::string(host) + std::string(kManifestPath);
}

std::string cache_busting_address(std::string_view address, std::uint64_t now) {
  const char joiner = address.find('?') == std::string_view::npos ? '?' : '&';
  return std::string(address) + joiner + "t=" + std::to_string(now);
}

std::uint64_t now_millis() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return millis > 0 ? static_cast<std::uint64_t>(millis) : 0;
}

Result<UpdateCheckResult, ServiceError> check_latest_release(const UpdateCheckInput& input,
                                                             const UpdateSettings& settings,
                                                             HttpClient& client) {
  HttpRequest request;
  request.url = cache_busting_address(manifest_address(settings.manifest_host), input.now_millis);
  request.headers = {{"Cache-Control", "no-cache"}};
  request.timeout = kRequestTimeout;
  auto response = client.get(request);
  if (!response) return network_error(response.error());
  if (response->status == 404)
    return service_error(kReleaseNotFound, std::string(kNoReleaseMessage));
  if (response->status < 200 || response->status > 299)
    return network_error("HTTP " + std::to_string(response->status));

  auto parsed = read_manifest_json(response_text(response->body, response->content_type));
  if (!parsed) return service_error(kInvalidResponse, std::string(kNotJsonMessage));
  if (!has_usable_key(settings.public_key))
    return service_error(kPublicKeyMissing, std::string(kNoKeyMessage));
  if (!parsed->is_object()) return service_error(kInvalidResponse, std::string(kNotObjectMessage));

  Json payload = *parsed;
  payload.erase("signature");
  auto signature = text_member(*parsed, "signature");
  if (!signature || trim(*signature).empty())
    return service_error(kSignatureInvalid, unsigned_message(settings.web_domain));
  auto verified = verify_signed_json(settings.public_key, payload, trim(*signature));
  if (!verified)
    return service_error(kSignatureInvalid, verified.error() + std::string(kTamperedSuffix));

  auto version = text_member(*parsed, "version");
  if (!version) return service_error(kInvalidResponse, std::string(kNoVersionMessage));
  return read_result(*parsed, *version, input);
}

Result<UpdateCheckResult, ServiceError> update_check_latest(
    const std::optional<std::string>& channel, std::string_view current_version,
    const UpdateSettings& settings, std::stop_token cancel) {
  CurlHttpClient client(HttpClientOptions{settings.trusted_ca_file, std::move(cancel)});
  UpdateCheckInput input{channel, std::string(current_version), now_millis()};
  return check_latest_release(input, settings, client);
}

}  // namespace ov::update
