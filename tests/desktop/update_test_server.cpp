// The release host of the desktop update test: an HTTPS server on 127.0.0.1 with a test
// authority made at start, serving /ostravane/latest.json signed with the test key that
// the loopback build of the program trusts.
//
//   ov_update_test_server <port> <ca-file> <mode-file> <request-log>
//
// Writes the authority's certificate to <ca-file>. Each request reads <mode-file>:
// "signed" serves the signed manifest, "tampered" the same manifest with a member added
// after signing, "stall" holds the request unanswered until the mode changes. Every
// request target is appended to <request-log>. Runs until killed.
#include <signal.h>
#include <sodium.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "core/json.h"
#include "loopback_https.h"
#include "update/canonical_json.h"
#include "update/strict_base64.h"

namespace {

// The seed of the test key; its public key is OV_TEST_UPDATE_PUBLIC_KEY in CMakeLists.txt.
constexpr unsigned char kSeedByte = 42;

const char* kManifest = R"({
  "version": "0.2.0",
  "minSupportedVersion": "0.1.0",
  "channel": "stable",
  "notes": "Desktop test release\n- signed on the loopback host",
  "publishedAt": "2025-01-31T12:00:00",
  "download": {
    "url": "https://www.dravonk.cn/download/ostravane-0.2.0-setup.exe",
    "filename": "ostravane-0.2.0-setup.exe",
    "sha256": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
    "size": 1048576
  }
})";

std::string signed_manifest(bool tampered) {
  std::array<unsigned char, 32> seed{};
  seed.fill(kSeedByte);
  std::array<unsigned char, 32> public_key{};
  std::array<unsigned char, 64> secret_key{};
  crypto_sign_seed_keypair(public_key.data(), secret_key.data(), seed.data());
  ov::Json manifest = ov::Json::parse(kManifest);
  const std::string message = ov::update::write_canonical_json(manifest);
  std::vector<std::uint8_t> signature(64);
  crypto_sign_detached(signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       secret_key.data());
  manifest["signature"] = ov::update::encode_base64(signature);
  if (tampered) manifest["download"]["url"] = "https://attacker.invalid/ostravane-0.2.0-setup.exe";
  return manifest.dump(2);
}

std::string read_mode(const std::string& path) {
  std::ifstream in(path);
  std::string mode;
  in >> mode;
  return mode;
}

volatile sig_atomic_t stop = 0;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || sodium_init() < 0) {
    std::cerr << "usage: ov_update_test_server <port> <ca-file> <mode-file> <request-log>\n";
    return 2;
  }
  const int port = std::stoi(argv[1]);
  const std::string ca_file = argv[2], mode_file = argv[3], request_log = argv[4];
  auto certificates = ov::testing::make_test_certificates();
  std::ofstream(ca_file) << certificates.ca_pem;
  const std::string good = signed_manifest(false), bad = signed_manifest(true);
  ov::testing::LoopbackHttpsServer server(
      certificates,
      [&](const ov::testing::SeenRequest& request) {
        std::ofstream(request_log, std::ios::app) << request.target << "\n";
        ov::testing::HttpAnswer answer;
        answer.headers = {{"Content-Type", "application/json"}};
        if (!request.target.starts_with("/ostravane/latest.json")) {
          answer.status = 404;
          return answer;
        }
        // "stall": the request is held, unanswered, while the mode stays so (30 s at most).
        for (int tenth = 0; tenth < 300 && !stop && read_mode(mode_file) == "stall"; ++tenth)
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        answer.body = read_mode(mode_file) == "tampered" ? bad : good;
        return answer;
      },
      port);
  std::cout << "serving on " << server.host() << std::endl;
  signal(SIGTERM, [](int) { stop = 1; });
  signal(SIGINT, [](int) { stop = 1; });
  while (!stop) pause();
  return 0;
}
