#include "update/signed_manifest.h"

#include <sodium.h>

#include <algorithm>

#include "update/canonical_json.h"
#include "update/strict_base64.h"

namespace ov::update {
namespace {

constexpr std::array<std::uint8_t, 12> kSubjectPublicKeyInfoHeader = {
    0x30, 0x2a, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x03, 0x21, 0x00};
constexpr std::size_t kDerKeyLength = kSubjectPublicKeyInfoHeader.size() + 32;

// The compressed Ed25519 base point (y = 4/5, x positive).
constexpr std::array<std::uint8_t, 32> kBasePoint = {
    0x58, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
    0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66};

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Whether the bytes decode to a point of the curve; adding the base point decodes both
// operands and nothing else (no subgroup or small-order test, which the verifier does).
bool decodes_to_point(const PublicKey& key) {
  std::array<std::uint8_t, 32> sum{};
  return crypto_core_ed25519_add(sum.data(), key.data(), kBasePoint.data()) == 0;
}

}  // namespace

Result<PublicKey> read_public_key(std::string_view key_text) {
  auto bytes = decode_strict_base64(key_text);
  if (!bytes) return fail(std::string(kKeyNotBase64));
  PublicKey key{};
  if (bytes->size() == key.size()) {
    std::copy(bytes->begin(), bytes->end(), key.begin());
  } else if (bytes->size() == kDerKeyLength &&
             std::equal(kSubjectPublicKeyInfoHeader.begin(), kSubjectPublicKeyInfoHeader.end(),
                        bytes->begin())) {
    std::copy(bytes->end() - 32, bytes->end(), key.begin());
  } else {
    return fail(std::string(kKeyNotEd25519));
  }
  if (!sodium_ready() || !decodes_to_point(key)) return fail(std::string(kKeyInvalid));
  return key;
}

bool verify_ed25519_strict(const PublicKey& key, const Signature& signature,
                           std::span<const std::uint8_t> message) {
  // libsodium's verifier is the strict one: it refuses s >= L, small-order R and keys,
  // non-canonical keys, and compares the encodings of R and [s]B - [k]A.
  if (!sodium_ready()) return false;
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                     key.data()) == 0;
}

Status<> verify_signed_json(std::string_view key_text, const Json& payload,
                            std::string_view signature_text) {
  auto key = read_public_key(key_text);
  if (!key) return fail(key.error());
  auto signature_bytes = decode_strict_base64(signature_text);
  if (!signature_bytes) return fail(std::string(kSignatureNotBase64));
  Signature signature{};
  if (signature_bytes->size() != signature.size()) return fail(std::string(kSignatureWrongLength));
  std::copy(signature_bytes->begin(), signature_bytes->end(), signature.begin());
  const std::string message = write_canonical_json(payload);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
  if (!verify_ed25519_strict(*key, signature, {bytes, message.size()}))
    return fail(std::string(kSignatureMismatch));
  return kDone;
}

}  // namespace ov::update
