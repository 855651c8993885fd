#include "assets/asset_lookup.h"

#include <brotli/decode.h>

#include <array>
#include <cstdint>
#include <vector>

namespace ov {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Replaces every invalid UTF-8 sequence with U+FFFD, one per maximal broken prefix.
std::string lenient_utf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) {
      out += bytes[i++];
      continue;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    std::size_t good = length == 0 ? 0 : 1;
    while (good > 0 && good < length && i + good < bytes.size()) {
      const auto next = static_cast<std::uint8_t>(bytes[i + good]);
      const std::uint8_t lo = good == 1 ? low : 0x80, hi = good == 1 ? high : 0xBF;
      if (next < lo || next > hi) break;
      ++good;
    }
    if (length != 0 && good == length) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      out += kReplacement;
      i += good == 0 ? 1 : good;
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    bytes += text[i];
  }
  return lenient_utf8(bytes);
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Content types known from a file's first bytes.
std::optional<std::string_view> sniff_signature(std::string_view bytes) {
  struct Signature {
    std::string_view magic;
    std::string_view type;
  };
  static constexpr std::array<Signature, 12> kSignatures{{
      {"\x89PNG\r\n\x1a\n", "image/png"},
      {std::string_view("\0\0\1\0", 4), "image/vnd.microsoft.icon"},
      {"wOFF", "application/font-woff"},
      {"wOF2", "application/font-woff"},
      {"GIF87a", "image/gif"},
      {"GIF89a", "image/gif"},
      {"\xFF\xD8\xFF", "image/jpeg"},
      {"%PDF-", "application/pdf"},
      {"PK\x03\x04", "application/zip"},
      {"\x1F\x8B", "application/gzip"},
      {"<?xml", "text/xml"},
      {"#!", "text/x-shellscript"},
  }};
  for (const auto& signature : kSignatures)
    if (starts_with(bytes, signature.magic)) return signature.type;
  if (starts_with(bytes, "RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP") return "image/webp";

  // Text that opens with an HTML tag or comment, after leading white space.
  std::size_t start = bytes.find_first_not_of(" \t\r\n\f");
  if (start == std::string_view::npos) return std::nullopt;
  std::string head;
  for (char c : bytes.substr(start, 16)) head += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  static constexpr std::array<std::string_view, 14> kHtmlOpenings{
      "<!doctype html", "<html", "<head", "<script", "<iframe", "<h1", "<div", "<font",
      "<table", "<a", "<style", "<title", "<body", "<!--"};
  for (auto opening : kHtmlOpenings) {
    if (!starts_with(head, opening)) continue;
    if (opening == "<!--") return "text/html";
    char after = head.size() > opening.size() ? head[opening.size()] : ' ';
    if (after == ' ' || after == '>' || after == '\t' || after == '\n' || after == '\r') return "text/html";
  }
  return std::nullopt;
}

std::string_view type_for_extension(std::string_view path) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return "text/html";
  std::string_view extension = path.substr(dot + 1);
  struct Mapping {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr std::array<Mapping, 16> kTypes{{
      {"bin", "application/octet-stream"}, {"css", "text/css"},         {"less", "text/css"},
      {"sass", "text/css"},                {"styl", "text/css"},        {"csv", "text/csv"},
      {"html", "text/html"},               {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},           {"mjs", "text/javascript"},  {"json", "application/json"},
      {"jsonld", "application/ld+json"},   {"mp4", "video/mp4"},        {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},            {"txt", "text/plain"},
  }};
  for (const auto& mapping : kTypes)
    if (mapping.extension == extension) return mapping.type;
  return "text/html";
}

}  // namespace

std::string asset_key_for(std::string_view path) {
  std::string key;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find_first_of("/\\", begin);
    if (end == std::string_view::npos) end = path.size();
    std::string_view component = path.substr(begin, end - begin);
    if (!component.empty() && component != ".") {
      key += '/';
      key += component;
    }
    begin = end + 1;
  }
  return key.empty() ? "/" : key;
}

std::string asset_path_of_address(std::string_view address, std::string_view origin) {
  address = address.substr(0, address.find_first_of("?#"));
  std::string_view path = starts_with(address, origin) ? address.substr(origin.size()) : std::string_view{};
  if (ends_with(path, "/")) path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

std::string content_type_for(std::string_view path, std::string_view plain_bytes) {
  if (ends_with(path, ".svg")) return "image/svg+xml";
  if (auto sniffed = sniff_signature(plain_bytes); sniffed && *sniffed != "text/plain") return std::string(*sniffed);
  return std::string(type_for_extension(path));
}

std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::string out;
  std::array<uint8_t, 1 << 16> buffer{};
  std::size_t available_in = size;
  const uint8_t* next_in = data;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t available_out = buffer.size();
    uint8_t* next_out = buffer.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

AssetResponse serve_asset(const AssetTable& table, std::string_view address, std::string_view origin) {
  const std::string path = asset_path_of_address(address, origin);
  const std::string candidates[] = {asset_key_for(path), asset_key_for(path + ".html"),
                                    asset_key_for(path + "/index.html"), "/index.html"};
  for (const auto& key : candidates) {
    const AssetEntry* entry = table.find(key);
    if (entry == nullptr) continue;
    auto plain = brotli_decompress(entry->compressed, entry->compressed_size);
    if (!plain) continue;
    if (ends_with(key, ".html")) *plain = lenient_utf8(*plain);
    return {200, content_type_for(path, *plain), std::move(*plain)};
  }
  return {500, "text/plain", "asset not found: " + path};
}

}  // namespace ov
