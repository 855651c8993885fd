/*
 * Fetches one URL over libcurl with a fresh easy handle per call, and turns a body into UTF-8
 * text. get sets https-only transfer and redirects, certificate checks, the caller's headers and
 * time-out, then runs the transfer; receive appends the body into a Transfer shared through the
 * write callback, stopping on a status outside 2xx or past the size limit, while check_cancel
 * polls the options' stop_token. After the transfer, get maps the outcome to an error text or an
 * HttpResponse. response_text is independent of get: charset_of picks the charset, iconv converts,
 * and lossy_text finishes.
 */
#include "update/http_client.h"

#include <curl/curl.h>
#include <iconv.h>

#include <memory>
#include <mutex>
#include <optional>

#include "core/text.h"
#include "settings/project_paths.h"

namespace ov::update {
namespace {

// Returned when receive stopped because the body would pass kMaxResponseBodyBytes.
constexpr std::string_view kBodyTooLarge = "the response body is larger than 1 MiB";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct IconvCloser {
  void operator()(void* handle) const { iconv_close(static_cast<iconv_t>(handle)); }
};

// libcurl's global setup runs once per process through call_once; if it failed, every later get
// fails without trying again.
bool curl_ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

// Shared between get and receive through CURLOPT_WRITEDATA; too_large tells a size stop apart from
// a status stop, since both end the transfer with CURLE_WRITE_ERROR.
struct Transfer {
  CURL* handle = nullptr;
  std::string body;
  bool too_large = false;
};

// Returning fewer bytes than were given makes libcurl abort the transfer with CURLE_WRITE_ERROR.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  long status = 0;
  curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
  // Only a 2xx body is read; for any other status the transfer stops here.
  if (status < 200 || status > 299) return 0;
  // Checked before appending, so the body never passes the limit: 1,048,000 bytes held plus a
  // 1,000-byte chunk exceeds 1,048,576 and stops the transfer.
  if (transfer->body.size() + bytes > kMaxResponseBodyBytes) {
    transfer->too_large = true;
    return 0;
  }
  transfer->body.append(data, bytes);
  return bytes;
}

// Called by libcurl several times a second while the transfer waits or moves.
int check_cancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A non-zero return aborts with CURLE_ABORTED_BY_CALLBACK; user is the stop_token held in
  // options_.
  return static_cast<const std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

// Returns the name lowercased and unquoted: "text/plain; Charset=\"ISO-8859-1\"; x=y" gives
// "iso-8859-1"; empty when no charset is named. The 8 skips "charset=".
std::string charset_of(std::string_view content_type) {
  std::string lower = to_ascii_lower(content_type);
  std::size_t at = lower.find("charset=");
  if (at == std::string::npos) return {};
  std::string_view value = std::string_view(lower).substr(at + 8);
  value = value.substr(0, value.find(';'));
  value = trim(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// Through iconv; nullopt when the character set is unknown or the bytes do not convert.
std::optional<std::string> convert_to_utf8(const std::string& bytes, const std::string& charset) {
  iconv_t raw = iconv_open("UTF-8", charset.c_str());
  // iconv_open signals an unknown character set with (iconv_t)-1.
  if (raw == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::unique_ptr<void, IconvCloser> converter(raw);
  // Four output bytes per input byte plus 16, converted in one iconv call; if that still runs out,
  // iconv fails and the result is nullopt.
  std::string out(bytes.size() * 4 + 16, '\0');
  char* in_ptr = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  // Any failure, whether an invalid or incomplete sequence or a full buffer, gives nullopt, and
  // response_text keeps the raw bytes.
  if (iconv(raw, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1))
    return std::nullopt;
  // out_left is the unused tail of the buffer.
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

std::string response_text(const std::string& body, const std::string& content_type) {
  const std::string charset = charset_of(content_type);
  std::string text = body;
  // A charset named as UTF-8 is not converted; a failed conversion leaves the raw body for
  // lossy_text to repair.
  if (!charset.empty() && charset != "utf-8" && charset != "utf8") {
    if (auto converted = convert_to_utf8(body, charset)) text = std::move(*converted);
  }
  // Checked after conversion, so it applies to the converted text.
  if (std::string_view(text).starts_with(kUtf8Bom)) text.erase(0, kUtf8Bom.size());
  return lossy_text(text);
}

Result<HttpResponse> CurlHttpClient::get(const HttpRequest& request) {
  if (!curl_ready()) return fail("the HTTP client could not be initialised");
  // Checked before any handle is made, so a request is not sent once a stop was asked for.
  if (options_.cancel.stop_requested()) return fail(std::string(kCancelledText));
  std::unique_ptr<CURL, CurlEasyDeleter> handle(curl_easy_init());
  if (!handle) return fail("the HTTP client could not be created");
  CURL* curl = handle.get();
  std::unique_ptr<curl_slist, CurlListDeleter> headers;
  // For a non-empty list curl_slist_append returns the same head, so the old owner is released
  // before reset to avoid freeing that list; on a null return headers still owns and frees the old
  // list.
  for (const auto& [name, value] : request.headers) {
    curl_slist* grown = curl_slist_append(headers.get(), (name + ": " + value).c_str());
    if (!grown) return fail("the HTTP client could not be created");
    (void)headers.release();
    headers.reset(grown);
  }
  // Must outlive curl_easy_perform; libcurl writes the failure text into it.
  char error_text[CURL_ERROR_SIZE] = {};
  Transfer transfer{curl, {}, false};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // CAPATH is cleared so that only the given file's authorities are trusted.
  if (!options_.trusted_ca_file.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, options_.trusted_ca_file.c_str());
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }
  // A time-out of 0, the HttpRequest default, means libcurl sets no limit.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // safe off the main thread
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  // The progress callback is called only with CURLOPT_NOPROGRESS set to 0.
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, check_cancel);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &options_.cancel);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

  const CURLcode code = curl_easy_perform(curl);
  HttpResponse response;
  // Read even after a failure; it stays 0 when no response arrived.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  // Tested before the error code, since a size stop also ends in CURLE_WRITE_ERROR and would
  // otherwise report libcurl's generic write error.
  if (transfer.too_large) return fail(std::string(kBodyTooLarge));
  if (code == CURLE_ABORTED_BY_CALLBACK) return fail(std::string(kCancelledText));
  // A status stop is not a failure: the response keeps its status and content type but no body.
  const bool stopped_on_status =
      code == CURLE_WRITE_ERROR && (response.status < 200 || response.status > 299);
  if (code != CURLE_OK && !stopped_on_status) {
    std::string text = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    return fail(std::move(text));
  }
  char* content_type = nullptr;
  // The string belongs to the handle, so it is copied before the handle is freed on return.
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type)
    response.content_type = content_type;
  if (!stopped_on_status) response.body = std::move(transfer.body);
  return response;
}

}  // namespace ov::update
