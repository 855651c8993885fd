#include "host/page_protocol.h"

#include <cstdio>

#include "core/text.h"

namespace ov {
namespace {

bool is_scheme_char(char c, bool first) {
  bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The scheme of an absolute address in lower case, or empty.
std::string scheme_of(std::string_view address) {
  auto colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  for (std::size_t i = 0; i < colon; ++i)
    if (!is_scheme_char(address[i], i == 0)) return {};
  return to_ascii_lower(address.substr(0, colon));
}

bool is_web_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

}  // namespace

std::string too_deep_arguments_text() {
  return "The command's arguments are nested deeper than " + std::to_string(kMaxArgumentDepth) +
         " levels";
}

namespace {

// The JSON reader's own building of values, stopped at the first list or object past the
// bound: a hundred thousand levels are refused after reading 65 of them.
class BoundedMessageReader : public JsonValueBuilder {
 public:
  BoundedMessageReader(Json& out, int max_levels) : JsonValueBuilder(out), max_levels_(max_levels) {}

  bool start_object(std::size_t size) { return deeper() && JsonValueBuilder::start_object(size); }
  bool start_array(std::size_t size) { return deeper() && JsonValueBuilder::start_array(size); }

  bool too_deep() const { return too_deep_; }

 private:
  // Whether a list or object may start here, one level below those open.
  bool deeper() {
    if (open() < max_levels_) return true;
    too_deep_ = true;
    return false;
  }

  int max_levels_;
  bool too_deep_ = false;
};

}  // namespace

Result<Json, JsonReadFault> read_json_nested_at_most(std::string_view text, int max_levels) {
  Json value;
  BoundedMessageReader reader(value, max_levels);
  if (Json::sax_parse(text, &reader)) return value;
  return Fail<JsonReadFault>{reader.too_deep() ? JsonReadFault::kTooDeep : JsonReadFault::kNotJson};
}

Result<Json> read_page_message(std::string_view text) {
  // The message itself is one level above its arguments.
  auto message = read_json_nested_at_most(text, kMaxArgumentDepth + 1);
  if (message) return std::move(*message);
  if (message.error() == JsonReadFault::kTooDeep) return fail(too_deep_arguments_text());
  return fail(std::string("invalid bridge message: the message is not JSON"));
}

std::optional<std::string> origin_of(std::string_view address) {
  std::string scheme = scheme_of(address);
  if (scheme.empty()) return std::nullopt;
  std::string_view rest = address.substr(scheme.size() + 1);
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  auto end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  // Credentials are not part of the origin.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty()) return std::nullopt;
  return scheme + "://" + to_ascii_lower(authority);
}

bool is_own_origin(std::string_view address) {
  auto origin = origin_of(address);
  return origin && *origin == kOwnOrigin;
}

std::optional<CommandReply> refuse_oversized_message(std::string_view command, std::size_t bytes) {
  if (bytes <= kMaxPageMessageBytes) return std::nullopt;
  constexpr double kMebibyte = 1024.0 * 1024.0;
  char size[32];
  std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(bytes) / kMebibyte);
  std::string what = command.empty() ? std::string("A message to the host") : "The message of `" + std::string(command) + "`";
  return CommandReply{false, Json(what + " holds " + size + " of arguments; a message carries at most " +
                                  std::to_string(kMaxPageMessageBytes >> 20) +
                                  " MB (large contents go to the host as uploads)")};
}

NavigationVerdict navigation_verdict(std::string_view address, NavigationCause cause) {
  if (is_own_origin(address)) return NavigationVerdict::kAllow;
  std::string scheme = scheme_of(address);
  if (is_web_scheme(scheme))
    return cause == NavigationCause::kUsersLinkClick ? NavigationVerdict::kOpenInBrowser : NavigationVerdict::kBlock;
  if (address == "about:blank" || address == "about:srcdoc" || scheme == "data" || scheme == "blob")
    return NavigationVerdict::kAllow;
  return NavigationVerdict::kBlock;
}

NavigationVerdict new_window_verdict(std::string_view address, NavigationCause cause) {
  if (cause == NavigationCause::kUsersLinkClick && is_web_scheme(scheme_of(address)))
    return NavigationVerdict::kOpenInBrowser;
  return NavigationVerdict::kBlock;
}

bool main_frame_document_allowed(std::string_view address) { return is_own_origin(address); }

}  // namespace ov
