// The pieces of trust in a release manifest: strict base64, the canonical JSON text, the
// Ed25519 verifier, and the version comparison.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "update/canonical_json.h"
#include "update/signed_manifest.h"
#include "update/strict_base64.h"
#include "update/version.h"
#include "case_names.h"

namespace ov::update {
namespace {

// Reads two hex digits at a time with std::stoi in base 16; an odd trailing digit is ignored.
std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(std::uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

// Copies at most N bytes and zero-fills the rest, so short input gives a padded array rather than
// an error.
template <std::size_t N>
std::array<std::uint8_t, N> array_of(const std::vector<std::uint8_t>& bytes) {
  std::array<std::uint8_t, N> out{};
  std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
  return out;
}

// --- base64 ----------------------------------------------------------------------------

struct Base64Case {
  std::string text;
  // std::nullopt means the text must be refused.
  std::optional<std::string> decoded;
};

void PrintTo(const Base64Case& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class StrictBase64 : public ::testing::TestWithParam<Base64Case> {};

// A decode must succeed exactly when bytes are expected, and must then yield those bytes.
TEST_P(StrictBase64, DecodesOnlyCanonicalText) {
  const auto& c = GetParam();
  auto bytes = decode_strict_base64(c.text);
  ASSERT_EQ(bytes.has_value(), c.decoded.has_value()) << c.text;
  if (bytes) EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *c.decoded);
}

// Refused: missing or partial padding, nonzero bits under the padding (Zh==, Zm9=), the URL-safe
// letters - and _, padding in the middle or out of place, and text that is all padding. Accepted:
// empty text, and blanks anywhere, multi-byte Unicode blanks included.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrictBase64,
    ::testing::Values(Base64Case{"", ""}, Base64Case{"Zg==", "f"}, Base64Case{"Zm8=", "fo"},
                      Base64Case{"Zm9v", "foo"}, Base64Case{"+/+/", "\xfb\xff\xbf"},
                      // White space anywhere, ASCII and Unicode (NEL, NBSP, ideographic space).
                      Base64Case{" Zm\n9v\t", "foo"},
                      Base64Case{"Zm\xc2\x85"
                                 "9\xc2\xa0v\xe3\x80\x80",
                                 "foo"},
                      Base64Case{"Zg", std::nullopt}, Base64Case{"Zg=", std::nullopt},
                      Base64Case{"Zh==", std::nullopt}, Base64Case{"Zm9=", std::nullopt},
                      Base64Case{"Zm-v", std::nullopt}, Base64Case{"Zm_v", std::nullopt},
                      Base64Case{"Z===", std::nullopt}, Base64Case{"====", std::nullopt},
                      Base64Case{"Zg==Zg==", std::nullopt}, Base64Case{"Z=g=", std::nullopt}),
    ov::testing::CaseName());

// Lengths 0 to 6 hit each remainder modulo 3 at least twice, so both padded forms and the unpadded
// form must round-trip.
TEST(EncodeBase64, RoundTripsEveryLengthModuloThree) {
  for (std::string text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    auto decoded = decode_strict_base64(encode_base64(bytes));
    ASSERT_TRUE(decoded) << text;
    EXPECT_EQ(*decoded, bytes);
  }
}

// --- canonical JSON ----------------------------------------------------------------------

struct CanonicalCase {
  std::string served;
  std::string canonical;
};

void PrintTo(const CanonicalCase& c, std::ostream* out) { *out << c.served; }

class CanonicalJson : public ::testing::TestWithParam<CanonicalCase> {};

// Reading and writing again must give exactly the canonical text, the form that signatures cover.
TEST_P(CanonicalJson, WritesTheSignedForm) {
  auto value = read_manifest_json(GetParam().served);
  ASSERT_TRUE(value) << GetParam().served;
  EXPECT_EQ(write_canonical_json(*value), GetParam().canonical);
}

INSTANTIATE_TEST_SUITE_P(
    Values, CanonicalJson,
    ::testing::Values(
        CanonicalCase{R"({ "b": 1, "a": [true, null, "x"] })", R"({"a":[true,null,"x"],"b":1})"},
        CanonicalCase{R"({"aa":1,"a":2,"B":3})", R"({"B":3,"a":2,"aa":1})"},
        CanonicalCase{R"({"\u00e9":1,"z":2})", "{\"z\":2,\"\xc3\xa9\":1}"},
        CanonicalCase{R"({"a":1,"a":2})", R"({"a":2})"},
        CanonicalCase{R"({"n":{"y":[],"x":{}}})", R"({"n":{"x":{},"y":[]}})"},
        // Integers that fit 64 bits stay integers; everything else is a double.
        CanonicalCase{"[-12, 1048576, 18446744073709551615, -9223372036854775808]",
                      "[-12,1048576,18446744073709551615,-9223372036854775808]"},
        CanonicalCase{"[18446744073709551616, -9223372036854775809]",
                      "[1.8446744073709552e19,-9.223372036854776e18]"},
        CanonicalCase{"[1.0, 1.50, 1e2, 0.1, 123.456, 1e15, 9999999999999998.0]",
                      "[1.0,1.5,100.0,0.1,123.456,1000000000000000.0,9999999999999998.0]"},
        CanonicalCase{"[1e16, 1.5e-7, 1e-6, 0.00001, 2.5e300, 1.2345e-5]",
                      "[1e16,1.5e-7,1e-6,0.00001,2.5e300,0.000012345]"},
        CanonicalCase{"[0.0, -0.0, -0, 0, -1.5e-7]", "[0.0,-0.0,-0.0,0,-1.5e-7]"},
        // Strings: the short escapes, \u00XX for other controls, the rest as it is.
        CanonicalCase{
            R"(["\t/\u00e9", "\u001f", "\"\\", "\b\f\n\r", "\u0001\u007f", "\/"])",
            "[\"\\t/\xc3\xa9\",\"\\u001f\",\"\\\"\\\\\",\"\\b\\f\\n\\r\",\"\\u0001\x7f\",\"/\"]"},
        CanonicalCase{R"("\ud83d\ude00")", "\"\xf0\x9f\x98\x80\""}),
    ov::testing::CaseName());

// Refused: empty text, truncated or trailing-comma text, numbers outside double range, bare words,
// trailing text, invalid UTF-8 inside a string, and nesting past the bound.
TEST(ReadManifestJson, RefusesWhatIsNoJson) {
  for (const std::string& text :
       std::vector<std::string>{"", "{", "{\"a\":1,}", "[1e400]", "[-1e400]", "nul", "{\"a\":1} x",
                                "\"\xff\"", std::string(200, '[') + std::string(200, ']'),
                                std::string(129, '[') + "1" + std::string(129, ']')})
    EXPECT_FALSE(read_manifest_json(text)) << text;
  // 100 levels lie within the bound, where 200 do not.
  EXPECT_TRUE(read_manifest_json(std::string(100, '[') + std::string(100, ']')));
  // A value may lie in as many lists and objects as the bound, no more.
  EXPECT_TRUE(read_manifest_json(std::string(128, '[') + "1" + std::string(128, ']')));
  // An object counts as a level. 127 arrays plus the object make 128 and pass, while 128 plus the
  // object make 129 and fail.
  EXPECT_TRUE(read_manifest_json(std::string(127, '[') + R"({"a":1})" + std::string(127, ']')));
  EXPECT_FALSE(read_manifest_json(std::string(128, '[') + R"({"a":1})" + std::string(128, ']')));
}

// --- Ed25519 ---------------------------------------------------------------------------

struct Rfc8032Vector {
  // Hex texts; the message may be empty.
  std::string secret, public_key, message, signature;
};

// RFC 8032, section 7.1: TEST 1, 2, 3 and SHA(abc).
const Rfc8032Vector kRfc8032[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b"
     "46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11"
     "d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc"
     "6594a7c15e9716ed28dc027beceea1ec40a"},
};

// Each vector must verify, match the key pair that libsodium derives from its secret, and fail
// once a byte is appended to its message.
TEST(VerifyEd25519Strict, AcceptsTheRfc8032Vectors) {
  for (const auto& v : kRfc8032) {
    auto key = array_of<32>(from_hex(v.public_key));
    auto signature = array_of<64>(from_hex(v.signature));
    auto message = from_hex(v.message);
    EXPECT_TRUE(verify_ed25519_strict(key, signature, message)) << v.public_key;
    // The vectors are what the key pair of the secret makes.
    std::array<std::uint8_t, 32> derived{};
    std::array<std::uint8_t, 64> secret_key{};
    // The secret here is the 32-byte seed; crypto_sign_seed_keypair returns 0 on success.
    ASSERT_EQ(
        crypto_sign_seed_keypair(derived.data(), secret_key.data(), from_hex(v.secret).data()), 0);
    EXPECT_EQ(derived, key);
    // The appended byte makes verification fail, so the verifier is not simply answering true.
    message.push_back(0);
    EXPECT_FALSE(verify_ed25519_strict(key, signature, message)) << "a changed message verifies";
  }
}

// L, the order of the base point, little-endian.
const std::string kGroupOrderHex =
    "edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010";

TEST(VerifyEd25519Strict, RefusesWhatALaxCheckWouldAccept) {
  const auto& v = kRfc8032[0];
  auto key = array_of<32>(from_hex(v.public_key));
  auto signature = array_of<64>(from_hex(v.signature));
  // s + L: the same scalar modulo L, but not its canonical encoding.
  auto order = from_hex(kGroupOrderHex);
  // Adds L to s, the second 32 bytes, one byte at a time little-endian, carrying into the next
  // byte.
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    unsigned sum = signature[32 + i] + order[i] + carry;
    signature[32 + i] = std::uint8_t(sum);
    carry = sum >> 8;
  }
  // A zero carry confirms that s + L still fits in 32 bytes, so the encoding differs only by being
  // non-canonical.
  ASSERT_EQ(carry, 0u);
  EXPECT_FALSE(verify_ed25519_strict(key, signature, {}));

  // The identity as key and as R with s = 0 satisfies [s]B = R + [k]A for any message.
  PublicKey identity{};
  identity[0] = 1;
  Signature small_order{};
  small_order[0] = 1;
  // The message is arbitrary, since this forgery would hold for any message.
  EXPECT_FALSE(verify_ed25519_strict(identity, small_order, from_hex("61")));
  // A small-order R (a point of order 2, y = -1) beside a real key.
  Signature order_two_r = array_of<64>(from_hex(v.signature));
  auto minus_one = from_hex("ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
  // Only R, the first 32 bytes, is replaced; s stays that of the real signature.
  std::copy(minus_one.begin(), minus_one.end(), order_two_r.begin());
  EXPECT_FALSE(verify_ed25519_strict(key, order_two_r, {}));
}

// A key pair made in the test and a manifest signed over its canonical text.
struct TestSigner {
  std::array<std::uint8_t, 32> public_key{};
  std::array<std::uint8_t, 64> secret_key{};
  // A fixed seed gives the same key pair on every run.
  TestSigner() {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(7);
    crypto_sign_seed_keypair(public_key.data(), secret_key.data(), seed.data());
  }
  std::string key_text() const { return encode_base64({public_key.begin(), public_key.end()}); }
  // Puts a fixed 12-byte header in front of the raw 32-byte key, so the verifier is tested with a
  // wrapped key as well as a raw one. 44 bytes encode to the 60 characters checked below.
  std::string der_key_text() const {
    std::vector<std::uint8_t> der = from_hex("302a300506032b6570032100");
    der.insert(der.end(), public_key.begin(), public_key.end());
    return encode_base64(der);
  }
  // Signs exactly the bytes given, so a caller chooses between the canonical text and the served
  // text.
  std::string sign(const std::string& message) const {
    std::vector<std::uint8_t> signature(64);
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const std::uint8_t*>(message.data()), message.size(),
                         secret_key.data());
    return encode_base64(signature);
  }
};

// Has a nested object and non-ASCII notes, so key sorting and string writing both affect the
// canonical text.
const Json kPayload =
    Json::parse(R"({"version":"0.2.0","notes":"修复","download":{"size":5,"url":"https://x/y"}})");

TEST(VerifySignedJson, AcceptsTheCanonicalTextsSignatureInBothKeyForms) {
  TestSigner signer;
  const std::string signature = signer.sign(write_canonical_json(kPayload));
  EXPECT_TRUE(verify_signed_json(signer.key_text(), kPayload, signature));
  EXPECT_TRUE(verify_signed_json(signer.der_key_text(), kPayload, signature));
  ASSERT_EQ(signer.der_key_text().size(), 60u);
  // Split over lines with blanks, key and signature alike.
  std::string spread = signature.substr(0, 40) + "\n   " + signature.substr(40);
  // Blanks and newlines around the key and inside the signature are skipped before decoding.
  EXPECT_TRUE(verify_signed_json(" " + signer.key_text() + "\n", kPayload, spread));
  // The same value served with other white space and member order reads to the same text.
  auto served = read_manifest_json(
      R"({ "download" : { "url":"https://x/y", "size":5 }, "notes":"修复", "version":"0.2.0" })");
  ASSERT_TRUE(served);
  // Other white space and member order read back to the same canonical text, so the same signature
  // verifies.
  EXPECT_TRUE(verify_signed_json(signer.key_text(), *served, signature));
}

// The cases follow the order of the checks: key base64, key length, key on the curve, signature
// base64, signature length, then the match itself. 44 bytes of ones are refused as a key, so that
// length counts only with the header. A signature over the indented text fails, so only the
// canonical text is accepted.
TEST(VerifySignedJson, AnswersTheFirstFailingCheck) {
  TestSigner signer;
  const std::string signature = signer.sign(write_canonical_json(kPayload));
  // A key that is canonical base64 of 32 bytes but no point of the curve (y = 2).
  std::vector<std::uint8_t> off_curve(32, 0);
  off_curve[0] = 2;
  Json changed = kPayload;
  changed["extra"] = 1;
  struct Case {
    std::string key, signature;
    Json payload;
    std::string_view expected;
  };
  // Removing the last two characters of the signature's text strips its == padding. Strict
  // decoding refuses that, so it is reported as not base64 rather than as the wrong length.
  const Case cases[] = {
      {"not*base64", signature, kPayload, kKeyNotBase64},
      {encode_base64(std::vector<std::uint8_t>(31, 1)), signature, kPayload, kKeyNotEd25519},
      {encode_base64(std::vector<std::uint8_t>(44, 1)), signature, kPayload, kKeyNotEd25519},
      {encode_base64(off_curve), signature, kPayload, kKeyInvalid},
      {signer.key_text(), "ab-d", kPayload, kSignatureNotBase64},
      {signer.key_text(), signature.substr(0, signature.size() - 2), kPayload, kSignatureNotBase64},
      {signer.key_text(), encode_base64(std::vector<std::uint8_t>(63, 1)), kPayload,
       kSignatureWrongLength},
      {signer.key_text(), signature, changed, kSignatureMismatch},
      // Signed over the served bytes rather than the canonical text.
      {signer.key_text(), signer.sign(kPayload.dump(2)), kPayload, kSignatureMismatch},
  };
  // Each case must fail with its own error, which also shows that every earlier check passed for
  // it.
  for (const auto& c : cases) {
    auto verified = verify_signed_json(c.key, c.payload, c.signature);
    ASSERT_FALSE(verified) << c.key << " " << c.signature;
    EXPECT_EQ(verified.error(), c.expected) << c.key << " " << c.signature;
  }
}

// --- versions --------------------------------------------------------------------------

struct ReadingCase {
  std::string text;
  ParsedVersion version;
};

void PrintTo(const ReadingCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class ParseVersion : public ::testing::TestWithParam<ReadingCase> {};

// All four fields are compared, the prerelease included.
TEST_P(ParseVersion, ReadsLeniently) {
  EXPECT_EQ(parse_version(GetParam().text), GetParam().version) << GetParam().text;
}

// Blanks, a leading + and leading v letters are skipped, and leading zeros are ignored. A part
// that is not numeric, or is missing, reads as 0, and parts past the third are dropped. A part
// over 64 bits turns the whole version into 0.0.0. The prerelease runs from the first - up to +,
// and a lone - gives none.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseVersion,
    ::testing::Values(ReadingCase{"1.2.3", {1, 2, 3, ""}}, ReadingCase{" vv1.2 ", {1, 2, 0, ""}},
                      ReadingCase{"1.0.0-", {1, 0, 0, ""}}, ReadingCase{"1.x.3", {1, 0, 3, ""}},
                      ReadingCase{"1.2.3.4", {1, 2, 3, ""}}, ReadingCase{"01.002.3", {1, 2, 3, ""}},
                      ReadingCase{"+1.0.0", {1, 0, 0, ""}},
                      ReadingCase{"+1.0.0+build", {1, 0, 0, ""}},
                      ReadingCase{"99999999999999999999.0.0", {0, 0, 0, ""}},
                      ReadingCase{"18446744073709551615.1", {18446744073709551615u, 1, 0, ""}},
                      ReadingCase{"", {0, 0, 0, ""}}, ReadingCase{"1. 2 .3", {1, 2, 3, ""}},
                      ReadingCase{"1.-.3", {1, 0, 0, ".3"}}, ReadingCase{"1.+.3", {1, 0, 0, ""}},
                      ReadingCase{"1.0.0-rc.1+build.5", {1, 0, 0, "rc.1"}},
                      ReadingCase{"2.0.0-beta-2", {2, 0, 0, "beta-2"}}),
    ov::testing::CaseName());

struct NewerCase {
  std::string candidate, current;
  bool newer;
};

void PrintTo(const NewerCase& c, std::ostream* out) { *out << c.candidate << " over " << c.current; }

class IsNewerVersion : public ::testing::TestWithParam<NewerCase> {};

// Build metadata is ignored, and a release beats its prereleases. Prerelease identifiers compare
// numerically when both are digits and by ASCII otherwise, with numeric ones ranking lower. More
// identifiers win when all before them are equal.
TEST_P(IsNewerVersion, FollowsSemVerPrecedence) {
  const auto& c = GetParam();
  EXPECT_EQ(is_newer_version(c.candidate, c.current), c.newer)
      << c.candidate << " vs " << c.current;
}

// rc.01 equals rc.1 because 01 is read as the number 1. rc..1 wins because its empty identifier is
// not numeric and so outranks 1. Beta loses to alpha because uppercase sorts first in ASCII.
// garbage and an empty text read as 0.0.0.
INSTANTIATE_TEST_SUITE_P(
    Pairs, IsNewerVersion,
    ::testing::Values(
        NewerCase{"0.2.0", "0.1.0", true}, NewerCase{"0.1.0", "0.1.0", false},
        NewerCase{"0.1", "0.1.0", false}, NewerCase{"v1.0.0", "1.0.0", false},
        NewerCase{"V2", "1.9.9", true}, NewerCase{"1.0.0+build.5", "1.0.0", false},
        NewerCase{"1.0.0", "1.0.0-rc.1", true}, NewerCase{"1.0.0-rc.1", "1.0.0", false},
        NewerCase{"1.0.0-alpha.1", "1.0.0-alpha", true},
        NewerCase{"1.0.0-alpha", "1.0.0-alpha.1", false},
        NewerCase{"1.0.0-alpha.beta", "1.0.0-alpha.1", true},
        NewerCase{"1.0.0-rc.10", "1.0.0-rc.9", true}, NewerCase{"1.0.0-rc.9", "1.0.0-rc.10", false},
        NewerCase{"1.0.0-beta", "1.0.0-alpha", true}, NewerCase{"1.0.0-Beta", "1.0.0-alpha", false},
        NewerCase{"1.0.0-rc.01", "1.0.0-rc.1", false}, NewerCase{"1.0.0-rc..1", "1.0.0-rc.1", true},
        NewerCase{"0.10.0", "0.9.9", true}, NewerCase{"", "0.1.0", false},
        NewerCase{"v0.2.0", "0.1.0", true}, NewerCase{"garbage", "0.0.0", false}),
    ov::testing::CaseName());

}  // namespace
}  // namespace ov::update
