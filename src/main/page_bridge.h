// The host's side of the page bridge, without the web view: the script the host injects
// into its own page, the checks every page message passes, the shell's built-in window
// and event commands, and which addresses the window may show.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_table.h"
#include "core/json.h"
#include "core/result.h"
#include "window_grants.h"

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
inline constexpr std::size_t kBridgeKeyBytes = 32;
// The most JSON text one message of the page may hold. Larger contents travel as uploads
// (byte_uploads.h), so that no message holds the main loop while it is read.
inline constexpr std::size_t kMaxPageMessageBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxEventNameLength = 256;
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

// kBridgeKeyBytes from the system's random source, as lower-case hex.
Result<std::string> make_bridge_key();
// Compares in time that does not depend on where the texts differ.
bool bridge_keys_match(std::string_view expected, std::string_view given);

// The script injected at document start into the top frame of the host's own pages. It
// defines window.__OSTRAVANE__, __OSTRAVANE_IPC__ and __OSTRAVANE_INTERNALS__ and keeps
// the key in its closure, out of reach of other frames.
std::string bridge_script(std::string_view key);

// The script the host evaluates to hand one event to the page's listeners.
std::string host_event_script(std::string_view event, const Json& payload);

// A file the user picked in the web view's file chooser, as the page will see it: the
// name (the path's last part) and size identify the page's File object.
struct PickedFile {
  std::string name;
  std::int64_t size = 0;
  std::string path;
};

// The script the host evaluates, before the page receives the files, so that the next
// file input change gives each of these files a read-only `path` (the full local path).
// The picks replace any earlier ones and are forgotten after that change.
std::string picked_files_script(const std::vector<PickedFile>& picks);

// What the title bar's window commands need of the real window.
class WindowOperations {
 public:
  virtual ~WindowOperations() = default;
  virtual void minimize() = 0;
  virtual void toggle_maximize() = 0;
  // Closes after the current reply has gone out.
  virtual void close() = 0;
  virtual void start_dragging() = 0;
  virtual bool is_maximized() = 0;
};

// The page's event subscriptions, by the handler id its script chose.
class EventSubscriptions {
 public:
  void listen(std::int64_t handler_id, std::string event) { by_id_[handler_id] = std::move(event); }
  void unlisten(std::int64_t handler_id) { by_id_.erase(handler_id); }
  bool has_listener(std::string_view event) const;
  // A new document has none of the old one's handlers.
  void clear() { by_id_.clear(); }
  std::size_t size() const { return by_id_.size(); }

 private:
  std::map<std::int64_t, std::string> by_id_;
};

struct BridgeSession {
  std::string key;
  const GrantTable* grants = nullptr;
  EventSubscriptions subscriptions;
};

// The refusal of a message whose JSON text is `bytes` long, when that is over
// kMaxPageMessageBytes; nullopt otherwise. `command` is the message's command name, if any.
std::optional<CommandReply> refuse_oversized_message(std::string_view command, std::size_t bytes);

// Answers one message from the page. `page_address` is the address the web view's main
// frame shows. A message passes as coming from the host's own page only with the right
// key while the main frame shows the host's origin; everything else is checked like a
// foreign page's call, so program commands are refused with the grant check's text.
CommandReply answer_page_message(const Json& message, std::string_view page_address, BridgeSession& session,
                                 WindowOperations& window, CommandContext& context);

// The same checks, with the answer handed to `reply`: at once, or for the commands the
// table runs off the main loop (when the context has a worker), later on the main loop,
// from the disk worker or the network worker as the table says.
using ReplySink = std::function<void(CommandReply)>;
void answer_page_message_later(const Json& message, std::string_view page_address, BridgeSession& session,
                               WindowOperations& window, CommandContext& context, ReplySink reply);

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
