// The update check from request to answer: against a fake client for the reading of the
// manifest, and against a loopback HTTPS server with a test authority for every error.
#include "update/update_check.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <thread>

#include "dispatcher.h"
#include "fake_host.h"
#include "loopback_https.h"
#include "temp_dir.h"
#include "update/canonical_json.h"
#include "update/strict_base64.h"

namespace ov::update {
namespace {

using ov::testing::HttpAnswer;
using ov::testing::LoopbackHttpsServer;
using ov::testing::SeenRequest;
using ov::testing::TempDir;

// The release tool's side: a key pair from a fixed seed, signing the canonical text.
struct Signer {
  std::array<std::uint8_t, 32> public_key{};
  std::array<std::uint8_t, 64> secret_key{};
  // A fixed seed gives the same key pair on every run. Ed25519 signing is deterministic, so
  // kSigned and every expected answer built from it are the same each time.
  Signer() {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(42);
    crypto_sign_seed_keypair(public_key.data(), secret_key.data(), seed.data());
  }
  std::string key_text() const { return encode_base64({public_key.begin(), public_key.end()}); }
  // The manifest with its signature member, served with white space and unsorted keys.
  std::string signed_text(Json manifest) const {
    // The signature covers the canonical text of the manifest before the signature member exists.
    // A check that passes therefore shows that the checker removes that member and rebuilds the
    // canonical text before verifying.
    const std::string message = write_canonical_json(manifest);
    std::vector<std::uint8_t> signature(64);
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const std::uint8_t*>(message.data()), message.size(),
                         secret_key.data());
    manifest["signature"] = encode_base64(signature);
    // The indented output differs byte for byte from the signed canonical text, so a passing check
    // cannot come from verifying the served bytes.
    return manifest.dump(2);
  }
};

// One signer is shared by all tests. kSigned, kTampered and settings_for use it during static
// initialisation, which works because it is defined earlier in this translation unit.
const Signer kSigner;

Json manifest_of(std::string_view text) { return Json::parse(text); }

// This manifest carries every member the answer reads, an unknown nested "extra" member, a version
// with a leading v, and notes with non-ASCII text and a newline. AnswersEveryKeyInOrder sees all
// of these pass through verification and reading.
const Json kFullManifest = manifest_of(R"({
  "version": "v0.2.0", "minSupportedVersion": "0.1.0", "channel": "beta", "notes": "修复\n若干问题",
  "publishedAt": "2025-01-31T08:00:00Z", "extra": {"kept": [1, 2.5]},
  "download": {"url": "https://www.dravonk.cn/ostravane-0.2.0.exe", "filename": "ostravane-0.2.0.exe",
               "sha256": "ab12", "size": 1048576}})");

// The key is always kSigner's, so any text from signed_text verifies unless a case replaces
// public_key. ca_file stays empty when a test builds its own client; the command test fills it,
// since there the settings are all the dispatcher gets.
UpdateSettings settings_for(std::string host, std::string ca_file = {}) {
  return {std::move(host), kSigner.key_text(), "www.dravonk.cn", std::move(ca_file)};
}

// Records every request and replays one fixed answer, so tests can inspect the exact URL, headers
// and timeout without a network.
class FakeClient : public HttpClient {
 public:
  explicit FakeClient(Result<HttpResponse> answer) : answer_(std::move(answer)) {}
  Result<HttpResponse> get(const HttpRequest& request) override {
    // The request is recorded before the answer is returned, so requests.size() counts every call
    // the checker makes.
    requests.push_back(request);
    return answer_;
  }
  std::vector<HttpRequest> requests;

 private:
  Result<HttpResponse> answer_;
};

Result<UpdateCheckResult, ServiceError> check_with(const std::string& body,
                                                   std::optional<std::string> channel = {},
                                                   long status = 200) {
  // The content type names no charset, so the body is read as UTF-8; ResponseText below shows what
  // that means for other bytes.
  FakeClient client(HttpResponse{status, "application/json", body});
  return check_latest_release({std::move(channel), "0.1.0", 1700000000000}, settings_for("h.test"),
                              client);
}

TEST(CheckLatestRelease, AnswersEveryKeyInOrder) {
  auto result = check_with(kSigner.signed_text(kFullManifest));
  ASSERT_TRUE(result) << result.error().message;
  // Comparing the dumped text also checks the order of keys, which comparing two Json values would
  // not.
  EXPECT_EQ(
      to_json(*result).dump(),
      R"({"currentVersion":"0.1.0","latestVersion":"v0.2.0","updateAvailable":true,"upgradeRequired":false,)"
      R"("channel":"beta","notes":"修复\n若干问题","publishedAt":"2025-01-31T08:00:00Z",)"
      R"("downloadUrl":"https://www.dravonk.cn/ostravane-0.2.0.exe","filename":"ostravane-0.2.0.exe",)"
      R"("sha256":"ab12","size":1048576,"minSupportedVersion":"0.1.0"})");
}

// Even a 404 produces exactly one request, so the checker makes no second attempt on failure.
TEST(CheckLatestRelease, SendsOneRequestWithCacheBustingAndNoCacheHeader) {
  FakeClient client(HttpResponse{404, "", ""});
  check_latest_release({std::nullopt, "0.1.0", 1234}, settings_for("static.example:8443"), client);
  ASSERT_EQ(client.requests.size(), 1u);
  EXPECT_EQ(client.requests[0].url, "https://static.example:8443/ostravane/latest.json?t=1234");
  EXPECT_EQ(client.requests[0].headers,
            (std::vector<std::pair<std::string, std::string>>{{"Cache-Control", "no-cache"}}));
  // The 20 second limit comes from the request the checker builds, not from any default of the
  // client.
  EXPECT_EQ(client.requests[0].timeout, std::chrono::milliseconds(20000));
  // An address that already has a query gets &t= appended rather than a second question mark.
  EXPECT_EQ(cache_busting_address("https://h/x?a=1", 0), "https://h/x?a=1&t=0");
}

// One case per manifest member: the manifest to sign, the channel argument, the answer key to
// inspect, and that key's expected JSON value.
struct ReadingCase {
  std::string name;
  Json manifest;
  std::optional<std::string> channel;
  std::string expected_key;
  Json expected;
};

// gtest prints the case name when a case fails, instead of the struct's raw bytes.
void PrintTo(const ReadingCase& c, std::ostream* out) { *out << c.name; }

class ManifestReading : public ::testing::TestWithParam<ReadingCase> {};

// Each manifest is signed before it is served, so every case passes verification and tests only
// how members are read.
TEST_P(ManifestReading, FillsTheAnswer) {
  const auto& c = GetParam();
  auto result = check_with(kSigner.signed_text(c.manifest), c.channel);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(to_json(*result)[c.expected_key], c.expected);
}

// The channel argument is trimmed and becomes stable when blank or absent. A manifest channel that
// is not text yields to the argument. A null notes member reads as empty. size is kept only as a
// non-negative integer written without fraction or exponent, up to 18446744073709551615, and is
// null otherwise. A mistyped download or publishedAt gives null. Equal versions are no update. A
// minimum above 0.1.0 requires an upgrade, and a minimum that is not text does not.
INSTANTIATE_TEST_SUITE_P(
    Members, ManifestReading,
    ::testing::Values(
        ReadingCase{"channel_trimmed", manifest_of(R"({"version":"1"})"), "  beta  ", "channel",
                    "beta"},
        ReadingCase{"channel_blank", manifest_of(R"({"version":"1"})"), "   ", "channel", "stable"},
        ReadingCase{"channel_none", manifest_of(R"({"version":"1"})"), std::nullopt, "channel",
                    "stable"},
        ReadingCase{"channel_not_text", manifest_of(R"({"version":"1","channel":7})"), "beta",
                    "channel", "beta"},
        ReadingCase{"notes_null", manifest_of(R"({"version":"1","notes":null})"), {}, "notes", ""},
        ReadingCase{"size_integer",
                    manifest_of(R"({"version":"1","download":{"size":1048576}})"),
                    {},
                    "size",
                    1048576},
        ReadingCase{"size_largest",
                    manifest_of(R"({"version":"1","download":{"size":18446744073709551615}})"),
                    {},
                    "size",
                    Json(18446744073709551615u)},
        ReadingCase{"size_fraction",
                    manifest_of(R"({"version":"1","download":{"size":1.5}})"),
                    {},
                    "size",
                    nullptr},
        ReadingCase{"size_exponent",
                    manifest_of(R"({"version":"1","download":{"size":1e3}})"),
                    {},
                    "size",
                    nullptr},
        ReadingCase{"size_negative",
                    manifest_of(R"({"version":"1","download":{"size":-1}})"),
                    {},
                    "size",
                    nullptr},
        ReadingCase{"size_text",
                    manifest_of(R"({"version":"1","download":{"size":"1048576"}})"),
                    {},
                    "size",
                    nullptr},
        ReadingCase{"download_not_object",
                    manifest_of(R"({"version":"1","download":"https://x"})"),
                    {},
                    "downloadUrl",
                    nullptr},
        ReadingCase{"published_not_text",
                    manifest_of(R"({"version":"1","publishedAt":5})"),
                    {},
                    "publishedAt",
                    nullptr},
        ReadingCase{
            "same_version", manifest_of(R"({"version":"0.1.0"})"), {}, "updateAvailable", false},
        ReadingCase{"newer_minimum",
                    manifest_of(R"({"version":"0.3.0","minSupportedVersion":"0.2.0"})"),
                    {},
                    "upgradeRequired",
                    true},
        ReadingCase{"minimum_not_text",
                    manifest_of(R"({"version":"0.3.0","minSupportedVersion":2})"),
                    {},
                    "upgradeRequired",
                    false}),
    [](const auto& info) { return info.param.name; });

// The fake answer's status and body, the key placed in the settings, and the exact code and
// message expected.
struct ErrorCase {
  std::string name;
  long status;
  std::string body;
  std::string public_key;
  std::string code;
  std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class CheckErrors : public ::testing::TestWithParam<ErrorCase> {};

// Settings start from settings_for and only public_key is replaced, so a blank or placeholder key
// is tested against an otherwise working setup.
TEST_P(CheckErrors, AnswerTheirServiceError) {
  const auto& c = GetParam();
  FakeClient client(HttpResponse{c.status, "application/json", c.body});
  UpdateSettings settings = settings_for("h.test");
  settings.public_key = c.public_key;
  auto result = check_latest_release({std::nullopt, "0.1.0", 1}, settings, client);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, c.code);
  EXPECT_EQ(result.error().message, c.message);
}

// A valid signed manifest shared by many cases; it verifies only with kSigner's key.
const std::string kSigned = kSigner.signed_text(manifest_of(R"({"version":"0.2.0"})"));
// A member is added after signing, so the text still parses and still carries the old signature,
// but its canonical text no longer matches.
const std::string kTampered = [] {
  Json served = Json::parse(kSigned);
  served["extra"] = true;
  return served.dump();
}();

// The order of checks, as these cases fix it. A 404 gives RELEASE_NOT_FOUND even with a valid
// body, and any other non-200 status, 304 included, is a network error. Text that is not JSON
// fails before the key matters. The key is checked before the object test, since "[1]" gives
// PUBLIC_KEY_MISSING without a key but the not-an-object error with one. The placeholder key is
// recognised despite surrounding blanks. A signature that is not text, or is blank, counts as
// missing. A numeric version is caught only after the signature verifies.
INSTANTIATE_TEST_SUITE_P(
    Codes, CheckErrors,
    ::testing::Values(
        ErrorCase{"not_found_with_manifest", 404, kSigned, kSigner.key_text(), "RELEASE_NOT_FOUND",
                  "暂无可用的更新版本。"},
        ErrorCase{"server_error", 500, kSigned, kSigner.key_text(), "NETWORK_ERROR",
                  "无法获取德拉沃版本信息：HTTP 500"},
        ErrorCase{"redirect_left_over", 304, "", kSigner.key_text(), "NETWORK_ERROR",
                  "无法获取德拉沃版本信息：HTTP 304"},
        ErrorCase{"not_json", 200, "<html>", kSigner.key_text(), "INVALID_RESPONSE",
                  "版本信息无法识别，请稍后重试。"},
        ErrorCase{"no_key_before_object_test", 200, "[1]", "", "PUBLIC_KEY_MISSING",
                  "此安装包未内置版本校验公钥，无法验证版本信息，请从德拉沃官网下载官方安装包。"},
        ErrorCase{"placeholder_key", 200, kSigned, " OV-PLACEHOLDER-KEY ", "PUBLIC_KEY_MISSING",
                  "此安装包未内置版本校验公钥，无法验证版本信息，请从德拉沃官网下载官方安装包。"},
        ErrorCase{"not_object", 200, "[1]", kSigner.key_text(), "INVALID_RESPONSE",
                  "版本信息格式不正确，应为 JSON 对象。"},
        ErrorCase{"signature_number", 200, R"({"version":"0.2.0","signature":5})",
                  kSigner.key_text(), "SIGNATURE_INVALID",
                  "版本信息没有签名，已拒绝。请从德拉沃（www.dravonk.cn）下载官方安装包。"},
        ErrorCase{"signature_blank", 200, R"({"version":"0.2.0","signature":" \n"})",
                  kSigner.key_text(), "SIGNATURE_INVALID",
                  "版本信息没有签名，已拒绝。请从德拉沃（www.dravonk.cn）下载官方安装包。"},
        ErrorCase{"tampered", 200, kTampered, kSigner.key_text(), "SIGNATURE_INVALID",
                  "服务器响应签名校验失败。版本信息可能被篡改，已拒绝。"},
        ErrorCase{"short_signature", 200, R"({"version":"0.2.0","signature":"AAAA"})",
                  kSigner.key_text(), "SIGNATURE_INVALID",
                  "响应签名长度不正确。版本信息可能被篡改，已拒绝。"},
        ErrorCase{"version_number_after_signature", 200,
                  kSigner.signed_text(manifest_of(R"({"version":3})")), kSigner.key_text(),
                  "INVALID_RESPONSE", "版本信息缺少 version 字段。"}),
    [](const auto& info) { return info.param.name; });

// A UTF-8 byte order mark is dropped. A named charset is converted, so ISO-8859-1 byte 0xE9
// becomes two UTF-8 bytes. Invalid UTF-8 with no charset becomes U+FFFD. An unknown charset name
// leaves the bytes as they are.
TEST(ResponseText, DecodesTheNamedCharacterSet) {
  EXPECT_EQ(response_text("\xEF\xBB\xBF{}", "application/json"), "{}");
  EXPECT_EQ(response_text("\"\xe9\"", "text/plain; charset=ISO-8859-1"), "\"\xc3\xa9\"");
  EXPECT_EQ(response_text("\"\xe9\"", "application/json"), "\"\xef\xbf\xbd\"");
  EXPECT_EQ(response_text("{}", "application/json; charset=\"no-such-set\""), "{}");
}

// --- against a loopback HTTPS server -----------------------------------------------------

class LoopbackCheck : public ::testing::Test {
 protected:
  // Each test gets fresh certificates, and the authority is written under its own temporary
  // directory, so tests that make other authorities do not touch each other's files.
  void SetUp() override {
    certificates = ov::testing::make_test_certificates();
    ov::testing::write_file(ca_file(), certificates.ca_pem);
  }
  std::string ca_file() const { return dir / "ca.pem"; }

  // Uses the real curl client, points the settings at the server's host, and sends the current
  // clock, so the t= value changes from call to call.
  Result<UpdateCheckResult, ServiceError> check(LoopbackHttpsServer& server, std::string ca = {},
                                                std::string key = kSigner.key_text()) {
    // An empty ca selects the authority from SetUp, so this helper can never run a check with no
    // CA file at all.
    CurlHttpClient client(HttpClientOptions{ca.empty() ? ca_file() : ca});
    UpdateSettings settings = settings_for(server.host());
    settings.public_key = std::move(key);
    return check_latest_release({std::nullopt, "0.1.0", now_millis()}, settings, client);
  }

  TempDir dir;
  ov::testing::TestCertificates certificates;
};

// HttpAnswer takes the headers before the body, the reverse of this helper's parameter order.
HttpAnswer serve(int status, std::string body,
                 std::vector<std::pair<std::string, std::string>> headers = {}) {
  return {status, std::move(headers), std::move(body)};
}

// Runs the whole path over TLS: the manifest is fetched, verified and read, and the server saw
// exactly one request.
TEST_F(LoopbackCheck, FetchesAndVerifiesASignedManifest) {
  LoopbackHttpsServer server(certificates, [](const SeenRequest&) {
    return serve(200, kSigner.signed_text(kFullManifest));
  });
  auto result = check(server);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_TRUE(result->updateAvailable);
  EXPECT_EQ(result->size, 1048576u);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& target = requests[0].target;
  EXPECT_TRUE(target.starts_with("/ostravane/latest.json?t=")) << target;
  // A second "t=" in the target would mean the cache-busting parameter was added twice.
  EXPECT_EQ(target.find("t=", target.find("t=") + 1), std::string::npos) << target;
  // The header is looked for in the raw request head, which pins its exact spelling and line
  // ending.
  EXPECT_NE(requests[0].head.find("Cache-Control: no-cache\r\n"), std::string::npos)
      << requests[0].head;
}

// A relative redirect on the same HTTPS server is followed. A redirect to plain http is refused,
// and the downgrading server sees no further request.
TEST_F(LoopbackCheck, FollowsHttpsRedirectsOnly) {
  LoopbackHttpsServer server(certificates, [&](const SeenRequest& request) {
    if (request.target.starts_with("/ostravane/"))
      return serve(302, "", {{"Location", "/moved.json"}});
    // Every path other than the original one, including the redirect target, gets the signed
    // manifest.
    return serve(200, kSigned);
  });
  auto followed = check(server);
  ASSERT_TRUE(followed) << followed.error().message;
  // One request for the original path and one for /moved.json.
  EXPECT_EQ(server.requests().size(), 2u);

  LoopbackHttpsServer downgrading(certificates, [&](const SeenRequest&) {
    return serve(302, "", {{"Location", "http://" + server.host() + "/moved.json"}});
  });
  // A refused redirect is reported with the same code as a failed connection.
  auto refused = check(downgrading);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "NETWORK_ERROR");
  EXPECT_EQ(downgrading.requests().size(), 1u);
}

// The same mapping as CheckErrors, but through real TLS and the curl client. Messages are compared
// by prefix because some end with details from the transport.
TEST_F(LoopbackCheck, AnswersEachServiceErrorOfTheServer) {
  struct Case {
    HttpAnswer answer;
    std::string code;
    std::string message_start;
    // Defaults to the signer's key; only the PUBLIC_KEY_MISSING case sets it empty.
    std::string key = kSigner.key_text();
  };
  const Case cases[] = {
      {serve(404, kSigned), "RELEASE_NOT_FOUND", "暂无可用的更新版本。"},
      {serve(503, "busy"), "NETWORK_ERROR", "无法获取德拉沃版本信息：HTTP 503"},
      {serve(200, "not json"), "INVALID_RESPONSE", "版本信息无法识别"},
      {serve(200, kSigned), "PUBLIC_KEY_MISSING", "此安装包未内置版本校验公钥", ""},
      {serve(200, "\"a text\""), "INVALID_RESPONSE", "版本信息格式不正确"},
      {serve(200, R"({"version":"0.2.0"})"), "SIGNATURE_INVALID", "版本信息没有签名"},
      {serve(200, kTampered), "SIGNATURE_INVALID", "服务器响应签名校验失败"},
      {serve(200, kSigner.signed_text(manifest_of(R"({"version":3})"))), "INVALID_RESPONSE",
       "版本信息缺少 version"},
      // A body over 1 MiB is not read to its end.
      {serve(200, std::string(kMaxResponseBodyBytes + 1, ' ')), "NETWORK_ERROR",
       "无法获取德拉沃版本信息：the response body is larger than 1 MiB"},
  };
  // Each case gets a new server, so its requests are counted alone. The lambda captures c by
  // reference, which holds because the server ends with the iteration.
  for (const auto& c : cases) {
    LoopbackHttpsServer server(certificates, [&](const SeenRequest&) { return c.answer; });
    auto result = check(server, {}, c.key);
    ASSERT_FALSE(result) << c.code;
    EXPECT_EQ(result.error().code, c.code) << result.error().message;
    EXPECT_TRUE(result.error().message.starts_with(c.message_start)) << result.error().message;
  }
}

// The size limit is inclusive. Padding to exactly kMaxResponseBodyBytes is read, while one byte
// more fails, as in the case above. The padding is JSON white space, so the manifest still parses
// and verifies.
TEST_F(LoopbackCheck, ABodyOfExactly1MiBIsRead) {
  std::string body = kSigned;
  // The count is unsigned, so this relies on kSigned being shorter than the limit.
  body.append(kMaxResponseBodyBytes - body.size(), ' ');
  LoopbackHttpsServer server(certificates, [&](const SeenRequest&) { return serve(200, body); });
  auto result = check(server);
  EXPECT_TRUE(result) << result.error().message;
}

// Both failures must occur during the TLS handshake. An empty request list on the server shows
// that no HTTP request was sent over the refused connection.
TEST_F(LoopbackCheck, RefusesCertificatesItCannotVerify) {
  // Issued by another authority, and issued for another name by the trusted one.
  auto stranger = ov::testing::make_test_certificates();
  // This chain is valid under its own authority, but the certificate is issued for other.test, not
  // the host the client connects to.
  auto wrong_name = ov::testing::make_test_certificates("DNS:other.test");
  ov::testing::write_file(dir / "wrong-name-ca.pem", wrong_name.ca_pem);
  for (auto* served : {&stranger, &wrong_name}) {
    LoopbackHttpsServer server(*served, [](const SeenRequest&) { return serve(200, kSigned); });
    // stranger is checked against the SetUp authority, which did not issue it. wrong_name is
    // checked against its own authority, so only the name can make it fail.
    auto result = check(server, served == &wrong_name ? dir / "wrong-name-ca.pem" : ca_file());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, "NETWORK_ERROR");
    EXPECT_TRUE(server.requests().empty()) << "a request went through an unverified connection";
  }
}

// The server is destroyed when the inner block ends, so nothing listens on its port when the check
// runs.
TEST_F(LoopbackCheck, ReportsAConnectionThatFails) {
  int closed_port = 0;
  {
    LoopbackHttpsServer gone(certificates, [](const SeenRequest&) { return serve(200, ""); });
    closed_port = gone.port();
  }
  CurlHttpClient client(HttpClientOptions{ca_file()});
  auto result = check_latest_release(
      {std::nullopt, "0.1.0", 1}, settings_for("127.0.0.1:" + std::to_string(closed_port)), client);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "NETWORK_ERROR");
  // The message must be longer than its fixed prefix, so a reason from the transport is appended.
  EXPECT_GT(result.error().message.size(), std::string("无法获取德拉沃版本信息：").size());
}

// Calls the client directly with a 150 ms limit against a server that waits 800 ms, so the test
// does not sit through the checker's 20 seconds.
TEST_F(LoopbackCheck, GivesUpAtTheRequestTimeout) {
  LoopbackHttpsServer server(certificates, [](const SeenRequest&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return serve(200, kSigned);
  });
  CurlHttpClient client(HttpClientOptions{ca_file()});
  auto answer = client.get({manifest_address(server.host()), {}, std::chrono::milliseconds(150)});
  ASSERT_FALSE(answer);
  // Leaving out the first letter matches both "Timed out" and "timed out".
  EXPECT_NE(answer.error().find("imed out"), std::string::npos) << answer.error();
}

// The fetch fails before the key is considered, so the code is NETWORK_ERROR rather than
// PUBLIC_KEY_MISSING.
TEST(UpdateCheckCommand, AnswersAServiceErrorObject) {
  ov::testing::FakeHost host;
  CommandContext context{host};
  UpdateSettings unreachable{"", "", "www.dravonk.cn", ""};
  context.update = &unreachable;
  CommandReply reply = dispatch_command("update_check_latest", Json::object(), context);
  ASSERT_FALSE(reply.ok);
  ASSERT_TRUE(reply.value.is_object()) << reply.text();
  EXPECT_EQ(reply.value["code"], "NETWORK_ERROR");
  std::vector<std::string> keys;
  // Collecting keys in iteration order pins that the error object holds code then message, and
  // nothing more.
  for (const auto& item : reply.value.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"code", "message"}));

  // A channel that is not text is refused while the arguments are read, so the reply is plain text
  // and not a service error object.
  reply = dispatch_command("update_check_latest", Json::parse(R"({"channel":5})"), context);
  EXPECT_FALSE(reply.ok);
  EXPECT_TRUE(reply.value.is_string()) << "a bad argument is the bridge's own text";
}

// The dispatcher must reach the server with only the CA file from the settings, and it trims the
// channel, so " beta " comes back as beta.
TEST(UpdateCheckCommand, ReachesTheServerOfItsSettings) {
  auto certificates = ov::testing::make_test_certificates();
  TempDir dir;
  ov::testing::write_file(dir / "ca.pem", certificates.ca_pem);
  LoopbackHttpsServer server(certificates, [](const SeenRequest&) { return serve(200, kSigned); });
  UpdateSettings settings = settings_for(server.host(), dir / "ca.pem");
  ov::testing::FakeHost host;
  CommandContext context{host};
  context.update = &settings;
  CommandReply reply =
      dispatch_command("update_check_latest", Json::parse(R"({"channel":" beta "})"), context);
  ASSERT_TRUE(reply.ok) << reply.text();
  EXPECT_EQ(reply.value["currentVersion"], "0.1.0");
  // kSigned's version has no leading v, so latestVersion comes back as 0.2.0.
  EXPECT_EQ(reply.value["latestVersion"], "0.2.0");
  EXPECT_EQ(reply.value["channel"], "beta");
}

}  // namespace
}  // namespace ov::update
