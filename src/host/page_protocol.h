// What the host and its page agree on, whoever serves the page: the own scheme and origin,
// the names the page is reached by, the bounds and the reading of one page message and its
// answer, and which addresses the window may show. The page bridge (src/main/page_bridge.h)
// answers the messages; the platform's window (src/platform) reads them off the web view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace ov {

inline constexpr std::string_view kOwnScheme = "ostravane";
inline constexpr std::string_view kOwnOrigin = "ostravane://localhost";
inline constexpr std::string_view kStartAddress = "ostravane://localhost/";
inline constexpr std::string_view kMainWindowLabel = "main";
// The name under which the page reaches the host: window.webkit.messageHandlers.<name>.
inline constexpr std::string_view kMessageHandlerName = "ostravane";
inline constexpr std::string_view kWindowResizedEvent = "window-resized";
// Once the host has chosen where a download of the page goes: {"suggestedName", "path"}. The
// path may differ from the suggested name (" (1)" when the name is taken), so the page's
// notice names the file actually written.
inline constexpr std::string_view kDownloadDestinationEvent = "download-destination";
// Once a download of the page has ended: {"suggestedName", "path", "failure"}, the failure
// null once the file is whole on disk, else why it was not written (the path empty when
// none was chosen). The page announces a download as done only after this.
inline constexpr std::string_view kDownloadEndEvent = "download-end";
// What the page is told of a one-time transfer it asks for that is not (or no longer) held.
inline constexpr std::string_view kTransferGoneText = "This transfer is unknown, used or lapsed.";
// The most JSON text one message of the page may hold. Larger contents travel as uploads
// (byte_uploads.h), so that no message holds the main loop while it is read.
inline constexpr std::size_t kMaxPageMessageBytes = std::size_t{16} << 20;

// One answer to a page's call: a value, or (ok false) the error the page's promise rejects with.
struct CommandReply {
  bool ok = true;
  Json value;
  std::string text() const { return to_compact_text(value); }
};

// The deepest nesting of lists and objects in a command's arguments (the arguments object
// itself is the first level). The page's side refuses deeper arguments before it sends
// them; the host's reader refuses a message deeper than that and its envelope.
inline constexpr int kMaxArgumentDepth = 64;

// "The command's arguments are nested deeper than 64 levels", the refusal of both sides.
std::string too_deep_arguments_text();

// Reads one page message from the JSON text the web view made of it, stopping as soon as
// the nesting passes the bound: the message, or the refusal to answer at once.
Result<Json> read_page_message(std::string_view text);

// The same reader for any JSON text (an argument's uploaded text), stopping once lists and
// objects nest deeper than `max_levels`.
enum class JsonReadFault { kTooDeep, kNotJson };
Result<Json, JsonReadFault> read_json_nested_at_most(std::string_view text, int max_levels);

// "scheme://host[:port]" of an absolute address, scheme and host in lower case; nullopt
// when the address has no host part (about:blank, data:, mailto:).
std::optional<std::string> origin_of(std::string_view address);
bool is_own_origin(std::string_view address);

// A file the user picked in the web view's file chooser, as the page will see it: the
// name (the path's last part) and size identify the page's File object.
struct PickedFile {
  std::string name;
  std::int64_t size = 0;
  std::string path;
};

// The refusal of a message whose JSON text is `bytes` long, when that is over
// kMaxPageMessageBytes; nullopt otherwise. `command` is the message's command name, if any.
std::optional<CommandReply> refuse_oversized_message(std::string_view command, std::size_t bytes);

// Where a navigation of the web view may go.
enum class NavigationVerdict { kAllow, kOpenInBrowser, kBlock };
// How a navigation came about. Only the user's own click on a link may lead to another
// address; a script's navigation (an assigned location, a link it clicks, a frame or a
// form it makes) never sends a request there.
enum class NavigationCause { kUsersLinkClick, kOther };
// A navigation request of any frame: the own origin loads; an http(s) link the user
// clicked goes to the system browser, any other http(s) navigation is blocked;
// about:blank, about:srcdoc, data: and blob: load in frames; everything else is blocked.
NavigationVerdict navigation_verdict(std::string_view address, NavigationCause cause);
// A request for a new window never opens one; an http(s) link the user clicked opens the browser.
NavigationVerdict new_window_verdict(std::string_view address, NavigationCause cause);
// The main frame's document may only come from the host's own origin.
bool main_frame_document_allowed(std::string_view address);

}  // namespace ov
