// The one HTTP request the update check makes, behind an interface so that tests can
// point it at a loopback server. Only https is spoken, for the request and every
// redirect, and certificates are always verified.
#pragma once

#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace ov::update {

// A manifest is a few kilobytes; a body beyond this is refused, not read.
inline constexpr std::size_t kMaxResponseBodyBytes = 1024 * 1024;
inline constexpr long kMaxRedirects = 10;

struct HttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds timeout{0};  // the whole request, redirects included
};

struct HttpResponse {
  long status = 0;
  std::string content_type;
  std::string body;  // bytes of a 2xx answer; other answers are not read
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // A GET; fails with the client's error text (connection, TLS, time-out, body).
  virtual Result<HttpResponse> get(const HttpRequest& request) = 0;
};

struct HttpClientOptions {
  // When set, the only certificate authorities trusted (a PEM file). Test builds point
  // it at the test authority of their loopback server; the shipped build leaves it
  // empty and trusts the system's store.
  std::string trusted_ca_file;
  // When asked to stop, a request under way gives up within a fraction of a second
  // (kCancelledText) and a new one is not sent.
  std::stop_token cancel;
};

inline constexpr std::string_view kCancelledText = "the request was cancelled: the program is closing";

// libcurl, one easy handle per request.
class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(HttpClientOptions options = {}) : options_(std::move(options)) {}
  Result<HttpResponse> get(const HttpRequest& request) override;

 private:
  HttpClientOptions options_;
};

// The body as UTF-8 text: decoded from the character set the Content-Type names (UTF-8
// when it names none or one this system does not know), a leading byte-order mark
// dropped, broken sequences as U+FFFD.
std::string response_text(const std::string& body, const std::string& content_type);

}  // namespace ov::update
