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
#include "host/page_protocol.h"
#include "host/window_host.h"
#include "core/json.h"
#include "core/result.h"
#include "window_grants.h"

namespace ov {

inline constexpr std::size_t kBridgeKeyBytes = 32;
inline constexpr std::size_t kMaxEventNameLength = 256;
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

// The script the host evaluates, before the page receives the files, so that the next
// file input change gives each of these files a read-only `path` (the full local path).
// The picks replace any earlier ones and are forgotten after that change.
std::string picked_files_script(const std::vector<PickedFile>& picks);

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

}  // namespace ov
