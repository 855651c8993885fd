// Trust in a release manifest: an Ed25519 signature (RFC 8032), checked strictly, over
// the canonical text of the manifest without its "signature" member.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace ov::update {

inline constexpr std::string_view kKeyNotBase64 = "内置公钥不是合法的 base64 文本";
inline constexpr std::string_view kKeyNotEd25519 = "内置公钥不是 Ed25519 公钥";
inline constexpr std::string_view kKeyInvalid = "内置公钥无效";
inline constexpr std::string_view kSignatureNotBase64 = "响应签名不是合法的 base64";
inline constexpr std::string_view kSignatureWrongLength = "响应签名长度不正确";
inline constexpr std::string_view kSignatureMismatch = "服务器响应签名校验失败";

using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

// The key of a base64 text holding either the raw 32 bytes or the 44-byte DER form of an
// Ed25519 SubjectPublicKeyInfo; fails with one of the three key texts.
Result<PublicKey> read_public_key(std::string_view key_text);

// Strict verification: s below the group order, neither R nor the key of small order,
// and R equal to [s]B - [k]A without the cofactor.
bool verify_ed25519_strict(const PublicKey& key, const Signature& signature,
                           std::span<const std::uint8_t> message);

// Success, or the Chinese text of the first check that failed.
Status<> verify_signed_json(std::string_view key_text, const Json& payload,
                            std::string_view signature_text);

}  // namespace ov::update
