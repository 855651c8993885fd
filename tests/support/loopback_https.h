// A small HTTPS server on 127.0.0.1 for tests of the update check, with a certificate
// authority and a server certificate made when the test runs. The client under test
// trusts the authority's PEM file; verification stays on.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ov::testing {

struct TestCertificates {
  std::string ca_pem;    // the authority's certificate: what the client trusts
  std::string cert_pem;  // the server's certificate, issued by the authority
  std::string key_pem;   // the server's private key
};

// A fresh authority and a server certificate for the given subject alternative names
// ("IP:127.0.0.1,DNS:localhost" by default).
TestCertificates make_test_certificates(
    const std::string& alt_names = "IP:127.0.0.1,DNS:localhost");

struct HttpAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct SeenRequest {
  std::string target;  // path and query as sent
  std::string head;    // the whole request head
};

class LoopbackHttpsServer {
 public:
  using Handler = std::function<HttpAnswer(const SeenRequest&)>;
  // Listens on 127.0.0.1 at `port` (0: any free port) and serves one connection at a
  // time until destroyed.
  LoopbackHttpsServer(const TestCertificates& certificates, Handler handler, int port = 0);
  ~LoopbackHttpsServer();
  LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
  LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

  int port() const { return port_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<SeenRequest> requests() const;

 private:
  void serve();
  void answer(int connection);

  Handler handler_;
  void* context_ = nullptr;  // SSL_CTX
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<SeenRequest> requests_;
  std::thread thread_;
};

}  // namespace ov::testing
