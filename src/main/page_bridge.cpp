#include "page_bridge.h"

#include <variant>

#include "core/command_args.h"
#include "command_worker.h"
#include "dispatcher.h"
#include "core/random_hex.h"

namespace ov {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

CommandReply refusal(std::string text) { return {false, Json(std::move(text))}; }

bool is_valid_event_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxEventNameLength) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
              c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// What a built-in command reaches: the page's session, the window, and its raw arguments
// (a window command tells an absent label from a given one).
struct BuiltinContext {
  BridgeSession& session;
  WindowOperations& window;
  const Json& raw_args;
};

using Builtin = TableEntry<BuiltinContext>;

// The window a window command names must be this one; an absent label means this one.
std::optional<std::string> wrong_window(const CommandArgs& args, const Json& raw) {
  if (!raw.is_object() || !raw.contains("label") || raw["label"].is_null()) return std::nullopt;
  std::string label = args.text("label");
  if (label == kMainWindowLabel) return std::nullopt;
  return "window not found: " + label;
}

template <class Operation>
CommandReply window_command(const CommandArgs& args, BuiltinContext& c, Operation operation) {
  if (auto problem = wrong_window(args, c.raw_args)) return refusal(*problem);
  return operation(c.window);
}

CommandReply done() { return {true, nullptr}; }

constexpr Builtin kBuiltins[] = {
    {"plugin:window|minimize",
     [](const CommandArgs& a, BuiltinContext& c) {
       return window_command(a, c, [](WindowOperations& w) { w.minimize(); return done(); });
     }},
    {"plugin:window|toggle_maximize",
     [](const CommandArgs& a, BuiltinContext& c) {
       return window_command(a, c, [](WindowOperations& w) { w.toggle_maximize(); return done(); });
     }},
    {"plugin:window|close",
     [](const CommandArgs& a, BuiltinContext& c) {
       return window_command(a, c, [](WindowOperations& w) { w.close(); return done(); });
     }},
    {"plugin:window|start_dragging",
     [](const CommandArgs& a, BuiltinContext& c) {
       return window_command(a, c, [](WindowOperations& w) { w.start_dragging(); return done(); });
     }},
    {"plugin:window|is_maximized",
     [](const CommandArgs& a, BuiltinContext& c) {
       return window_command(a, c, [](WindowOperations& w) { return CommandReply{true, Json(w.is_maximized())}; });
     }},
    {"plugin:event|listen",
     [](const CommandArgs& a, BuiltinContext& c) {
       std::string event = a.text("event");
       std::int64_t handler = a.integer("handler");
       if (!is_valid_event_name(event))
         throw ArgumentError("event", "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
       c.session.subscriptions.listen(handler, std::move(event));
       return CommandReply{true, Json(handler)};
     }},
    {"plugin:event|unlisten",
     [](const CommandArgs& a, BuiltinContext& c) {
       c.session.subscriptions.unlisten(a.integer("eventId"));
       return done();
     }},
};

CommandReply answer_builtin(std::string_view name, const Json& args, BridgeSession& session, WindowOperations& window) {
  static const CommandIndex<BuiltinContext> index(kBuiltins);
  BuiltinContext context{session, window, args};
  if (auto reply = dispatch_in(index, name, args, context)) return std::move(*reply);
  return refusal("Command " + std::string(name) + " is granted but not available in this desktop host");
}

}  // namespace

Result<std::string> make_bridge_key() { return random_hex(kBridgeKeyBytes, "the bridge key"); }

bool bridge_keys_match(std::string_view expected, std::string_view given) {
  if (expected.empty() || expected.size() != given.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
  return difference == 0;
}

bool EventSubscriptions::has_listener(std::string_view event) const {
  for (const auto& [id, name] : by_id_)
    if (name == event) return true;
  return false;
}

std::string bridge_script(std::string_view key) {
  // The key is hex, but it still goes in as a JSON string so no text can break out.
  std::string quoted_key = to_compact_text(Json(std::string(key)));
  std::string handler = to_compact_text(Json(std::string(kMessageHandlerName)));
  std::string label = to_compact_text(Json(std::string(kMainWindowLabel)));
  return R"JS((function () {
  "use strict";
  if (window.top !== window || window.__OSTRAVANE_INTERNALS__ !== undefined) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[)JS" + handler + R"JS(];
  if (!channel || typeof channel.postMessage !== "function") return;
  var post = channel.postMessage.bind(channel);
  var key = )JS" + quoted_key + R"JS(;
  var label = )JS" + label + R"JS(;
  var listeners = new Map();
  var nextHandlerId = 1;

  var maxArgumentDepth = )JS" + std::to_string(kMaxArgumentDepth) + R"JS(;
  var tooDeep = )JS" + to_compact_text(Json(too_deep_arguments_text())) + R"JS(;

  // Whether lists and objects lie deeper than `limit` levels in `value` (itself the first),
  // found without recursion and stopping at the first one too deep: a cycle counts as too
  // deep. Byte arrays hold no levels.
  function holdsLevels(value) {
    return value !== null && typeof value === "object" && !ArrayBuffer.isView(value) && !(value instanceof ArrayBuffer);
  }
  function nestedDeeperThan(value, limit) {
    if (!holdsLevels(value)) return false;
    var values = [value];
    var depths = [1];
    function visit(child, depth) {
      if (!holdsLevels(child)) return;
      values.push(child);
      depths.push(depth);
    }
    while (values.length > 0) {
      var current = values.pop();
      var depth = depths.pop();
      if (depth > limit) return true;
      var i;
      if (Array.isArray(current)) {
        for (i = 0; i < current.length; i++) visit(current[i], depth + 1);
      } else {
        var keys = Object.keys(current);
        for (i = 0; i < keys.length; i++) visit(current[keys[i]], depth + 1);
      }
    }
    return false;
  }

  function ipc(message) {
    var command = message ? message.cmd : undefined;
    var args = message ? message.args : undefined;
    if (typeof command !== "string") return Promise.reject("The command name must be a text");
    if (args === undefined || args === null) args = {};
    if (nestedDeeperThan(args, maxArgumentDepth)) return Promise.reject(tooDeep);
    var sent;
    try {
      sent = post({ key: key, cmd: command, args: args });
    } catch (error) {
      return Promise.reject(String(error && error.message ? error.message : error));
    }
    return Promise.resolve(sent).then(function (reply) {
      if (reply && reply.ok === true) return reply.value;
      throw reply && "value" in reply ? reply.value : "The desktop host sent no answer";
    });
  }

  function invoke(command, args) {
    return ipc({ cmd: command, args: args });
  }

  function listen(event, handler) {
    if (typeof handler !== "function") return Promise.reject("The event handler must be a function");
    var name = String(event);
    var id = nextHandlerId++;
    listeners.set(id, { event: name, handler: handler });
    return invoke("plugin:event|listen", { event: name, handler: id }).then(function () {
      var ended = false;
      return function unlisten() {
        if (ended) return Promise.resolve();
        ended = true;
        listeners.delete(id);
        return invoke("plugin:event|unlisten", { event: name, eventId: id }).then(function () {});
      };
    }, function (error) {
      listeners.delete(id);
      throw error;
    });
  }

  function dispatchHostEvent(event, payload) {
    listeners.forEach(function (entry) {
      if (entry.event !== event) return;
      try {
        entry.handler(payload);
      } catch (error) {
        console.error(error);
      }
    });
  }

  // Full paths of the files the user just picked, from the host. Only a File of a file
  // input's change that matches a pick by name and size gets one; the rest are dropped.
  var picks = [];
  function notePickedFiles(list) {
    picks = Array.isArray(list) ? list.slice() : [];
  }
  function givePickedPaths(event) {
    var input = event.target;
    if (picks.length === 0 || !(input instanceof HTMLInputElement) || input.type !== "file" || !input.files) return;
    for (var i = 0; i < input.files.length; i++) {
      var file = input.files[i];
      if (Object.prototype.hasOwnProperty.call(file, "path")) continue;
      var at = picks.findIndex(function (pick) { return pick.name === file.name && pick.size === file.size; });
      if (at < 0) continue;
      var pick = picks.splice(at, 1)[0];
      Object.defineProperty(file, "path", { value: pick.path, enumerable: true, writable: false, configurable: false });
    }
    picks = [];
  }
  window.addEventListener("input", givePickedPaths, true);
  window.addEventListener("change", givePickedPaths, true);

  function define(name, value) {
    Object.defineProperty(window, name, { value: value, writable: false, configurable: false, enumerable: false });
  }
  var internals = { invoke: invoke, listen: listen, windowLabel: label };
  Object.defineProperty(internals, "dispatchHostEvent", { value: dispatchHostEvent });
  Object.defineProperty(internals, "notePickedFiles", { value: notePickedFiles });
  define("__OSTRAVANE_INTERNALS__", Object.freeze(internals));
  define("__OSTRAVANE_IPC__", ipc);
  define("__OSTRAVANE__", Object.freeze({ invoke: invoke, listen: listen, windowLabel: label }));
})();
)JS";
}

std::string host_event_script(std::string_view event, const Json& payload) {
  return "(function () { var internals = window.__OSTRAVANE_INTERNALS__;"
         " if (internals && internals.dispatchHostEvent) internals.dispatchHostEvent(" +
         to_compact_text(Json(std::string(event))) + ", " + to_compact_text(payload) + "); })();";
}

std::string picked_files_script(const std::vector<PickedFile>& picks) {
  Json list = Json::array();
  for (const auto& pick : picks) list.push_back({{"name", pick.name}, {"size", pick.size}, {"path", pick.path}});
  return "(function () { var internals = window.__OSTRAVANE_INTERNALS__;"
         " if (internals && internals.notePickedFiles) internals.notePickedFiles(" +
         to_compact_text(list) + "); })();";
}

namespace {

struct PageCall {
  std::string name;
  Json args;
};

// The call a page message asks for once it passed every check, or the refusal.
std::variant<PageCall, CommandReply> read_page_call(const Json& message, std::string_view page_address,
                                                    BridgeSession& session) {
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string())
    return refusal("invalid bridge message: expected an object with the command name in `cmd`");
  const std::string& name = message["cmd"].get_ref<const std::string&>();
  Json args = message.contains("args") && !message["args"].is_null() ? message["args"] : Json::object();
  std::string_view key;
  if (message.contains("key") && message["key"].is_string()) key = message["key"].get_ref<const std::string&>();

  const bool from_own_page = is_own_origin(page_address) && bridge_keys_match(session.key, key);
  static const GrantTable kNoGrants;
  const GrantTable& grants = session.grants ? *session.grants : kNoGrants;
  if (auto refused = check_page_call(grants, name, kMainWindowLabel, from_own_page)) return refusal(*refused);
  return PageCall{name, std::move(args)};
}

}  // namespace

CommandReply answer_page_message(const Json& message, std::string_view page_address, BridgeSession& session,
                                 WindowOperations& window, CommandContext& context) {
  auto call = read_page_call(message, page_address, session);
  if (auto* refused = std::get_if<CommandReply>(&call)) return std::move(*refused);
  auto& [name, args] = std::get<PageCall>(call);
  if (starts_with(name, kPluginPrefix)) return answer_builtin(name, args, session, window);
  return dispatch_command(name, args, context);
}

void answer_page_message_later(const Json& message, std::string_view page_address, BridgeSession& session,
                               WindowOperations& window, CommandContext& context, ReplySink reply) {
  auto call = read_page_call(message, page_address, session);
  if (auto* refused = std::get_if<CommandReply>(&call)) return reply(std::move(*refused));
  auto& page_call = std::get<PageCall>(call);
  if (starts_with(page_call.name, kPluginPrefix))
    return reply(answer_builtin(page_call.name, page_call.args, session, window));
  const CommandThread thread = command_thread(page_call.name);
  CommandWorker* worker = context.worker;
  if (thread == CommandThread::kNetwork && context.network_worker) worker = context.network_worker;
  if (thread == CommandThread::kExport && context.export_worker) worker = context.export_worker;
  if (worker == nullptr || thread == CommandThread::kMainLoop)
    return reply(dispatch_command(page_call.name, page_call.args, context));
  // A network call asked again while the same one is under way (the update dialog opened
  // twice) waits for that one instead of queueing another.
  std::string shared_key;
  if (thread == CommandThread::kNetwork) shared_key = page_call.name + " " + to_compact_text(page_call.args);
  auto work = [call = std::move(page_call), &context] { return dispatch_command(call.name, call.args, context); };
  if (!shared_key.empty()) return worker->submit_shared(std::move(shared_key), std::move(work), std::move(reply));
  worker->submit(std::move(work), std::move(reply));
}

}  // namespace ov
