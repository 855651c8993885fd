/*
 * Makes a throwaway certificate authority and a server certificate with OpenSSL when a test runs,
 * and serves HTTPS on loopback through a caller-given handler. The constructor loads the
 * certificate and key into a TLS context, binds the listener and starts a thread running serve.
 * That thread accepts connections and answers them one at a time. Each parsed request is stored in
 * requests_, shared with requests() under mutex_. The destructor sets stopping_ and joins the
 * thread before closing the socket and freeing the context.
 */
#include "loopback_https.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace ov::testing {
namespace {

// Turns an OpenSSL free function into a unique_ptr deleter, so keys, certificates and BIOs are
// released even when require throws midway.
template <class T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Freer<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;

// A failed setup step throws with a prefix naming the step, so a test fails there rather than
// later at the handshake.
void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

KeyPtr make_key() {
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  require(key != nullptr, "key generation");
  return key;
}

// The context names both issuer and subject, which the "hash" and "keyid" values need to compute
// identifiers. X509_add_ext stores a copy, appended with -1, so the local extension is freed here.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  require(extension != nullptr, "extension");
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// Leaves the certificate unsigned, so the caller must add extensions before signing. With a null
// issuer the issuer name is the certificate's own subject, making it self-issued.
CertPtr make_certificate(EVP_PKEY* key, const std::string& common_name, X509* issuer,
                         EVP_PKEY* issuer_key, long serial) {
  CertPtr cert(X509_new());
  require(cert != nullptr, "certificate");
  // X.509 versions count from zero, so 2 marks a version 3 certificate, which extensions need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Validity runs from one hour ago to 24 hours ahead, so a small clock difference does not reject
  // the certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  return cert;
}

// The memory BIO's data is not NUL-terminated, so the string is built from the reported length.
std::string pem_of(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string pem_of(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // The key is written unencrypted, as the null cipher and password arguments leave it.
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

// Supplies the reason phrase of the status line; unlisted codes fall back to a generic word, e.g.
// 418 gives "HTTP/1.1 418 Status".
const char* reason_of(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

}  // namespace

// The authority gets its subject key identifier before the server certificate is built, because
// the server's "keyid" authority identifier is taken from it. Each certificate is signed only
// after all its extensions, since the signature must cover them. alt_names goes in as an OpenSSL
// config string, and a malformed one throws from add_extension.
TestCertificates make_test_certificates(const std::string& alt_names) {
  KeyPtr ca_key = make_key();
  CertPtr ca = make_certificate(ca_key.get(), "Ostravane test authority", nullptr, nullptr, 1);
  add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  require(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "signing the authority");

  KeyPtr server_key = make_key();
  CertPtr server = make_certificate(server_key.get(), "127.0.0.1", ca.get(), ca_key.get(), 2);
  add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
  add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  add_extension(server.get(), ca.get(), NID_subject_alt_name, alt_names);
  add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
  require(X509_sign(server.get(), ca_key.get(), EVP_sha256()) > 0,
          "signing the server certificate");
  return {pem_of(ca.get()), pem_of(server.get()), pem_of(server_key.get())};
}

LoopbackHttpsServer::LoopbackHttpsServer(const TestCertificates& certificates, Handler handler,
                                         int port)
    : handler_(std::move(handler)) {
  // A client that hangs up mid-answer must not end the test process.
  ::signal(SIGPIPE, SIG_IGN);
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  require(ctx != nullptr, "TLS context");
  context_ = ctx;
  BioPtr cert_bio(BIO_new_mem_buf(certificates.cert_pem.data(), int(certificates.cert_pem.size())));
  CertPtr cert(PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr));
  BioPtr key_bio(BIO_new_mem_buf(certificates.key_pem.data(), int(certificates.key_pem.size())));
  KeyPtr key(PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
  // The checks short-circuit, so a PEM that fails to parse is never handed to the context.
  require(cert && key && SSL_CTX_use_certificate(ctx, cert.get()) == 1 &&
              SSL_CTX_use_PrivateKey(ctx, key.get()) == 1,
          "server certificate");

  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  require(listener_ >= 0, "socket");
  // Address reuse lets a fixed port be bound again soon after an earlier server on it closed.
  int reuse = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  require(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0,
          "bind 127.0.0.1");
  require(::listen(listener_, 16) == 0, "listen");
  // With port 0 the kernel picks the port, and reading it back lets port() and host() report the
  // real one.
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

// stopping_ is seen within one 50 ms poll, and the join comes before close so serve never polls a
// closed descriptor.
LoopbackHttpsServer::~LoopbackHttpsServer() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
  SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

// Returns a copy, so a test can inspect it while the server thread keeps appending.
std::vector<SeenRequest> LoopbackHttpsServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackHttpsServer::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 50) <= 0) continue;
    int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) continue;
    // A five-second receive limit makes a silent client fail its handshake or read, so it cannot
    // hold the single serving thread.
    timeval limit{5, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    answer(connection);
    ::close(connection);
  }
}

void LoopbackHttpsServer::answer(int connection) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
  SSL_set_fd(ssl, connection);
  if (SSL_accept(ssl) == 1) {
    std::string head;
    char buffer[4096];
    // Reads until the blank line ending the head or 64 KiB; no body is read.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      int got = SSL_read(ssl, buffer, sizeof buffer);
      if (got <= 0) break;
      head.append(buffer, static_cast<std::size_t>(got));
    }
    // The target is the text between the first two spaces, e.g. "GET /check?v=1 HTTP/1.1" gives
    // "/check?v=1". A head without two spaces is neither recorded nor answered.
    const std::size_t first_space = head.find(' ');
    const std::size_t second_space = head.find(' ', first_space + 1);
    if (first_space != std::string::npos && second_space != std::string::npos) {
      SeenRequest request{head.substr(first_space + 1, second_space - first_space - 1), head};
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      HttpAnswer reply = handler_(request);
      std::string text =
          "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_of(reply.status) + "\r\n";
      text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
      for (const auto& [name, value] : reply.headers) text += name + ": " + value + "\r\n";
      text += "\r\n" + reply.body;
      // Sends in pieces of at most 64 KiB, advancing past partial writes and stopping on an error.
      for (std::size_t sent = 0; sent < text.size();) {
        int wrote = SSL_write(ssl, text.data() + sent,
                              static_cast<int>(std::min<std::size_t>(text.size() - sent, 1 << 16)));
        if (wrote <= 0) break;
        sent += static_cast<std::size_t>(wrote);
      }
      SSL_shutdown(ssl);
    }
  }
  SSL_free(ssl);
  // Clears this thread's OpenSSL error queue, so a failed handshake leaves nothing for the next
  // connection.
  ERR_clear_error();
}

}  // namespace ov::testing
