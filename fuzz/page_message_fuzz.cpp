// Feeds arbitrary bytes to the page bridge as the web view hands messages over: read as
// the window reads them (read_page_message, which refuses what is not JSON or is nested
// too deep), then checked and answered. Program commands come
// from a foreign page, so they are refused before a body could touch a file; the
// shell's own commands run from the host's page against a window that records nothing.
#include <cstddef>
#include <cstdint>

#include "core/json.h"
#include "page_bridge.h"
#include "window_grants.h"

namespace {

class NoWindow : public ov::WindowOperations {
 public:
  void minimize() override {}
  void toggle_maximize() override {}
  void close() override {}
  void start_dragging() override {}
  bool is_maximized() override { return false; }
};

class NoHost : public ov::HostServices {
 public:
  std::optional<std::string> pick_file(const ov::DialogRequest&) override { __builtin_trap(); }
  ov::Status<> open_with_default_handler(const std::string&) override { __builtin_trap(); }
  std::optional<std::string> user_downloads_dir() override { return std::nullopt; }
  void post_to_main_loop(std::function<void()>) override { __builtin_trap(); }
};

const std::string kKey(64, 'f');

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto read = ov::read_page_message(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read) return 0;
  ov::Json message = std::move(*read);
  const bool builtin = message.is_object() && message.contains("cmd") && message["cmd"].is_string() &&
                       message["cmd"].get_ref<const std::string&>().rfind("plugin:", 0) == 0;
  if (builtin && message.is_object()) message["key"] = kKey;
  NoHost host;
  ov::CommandContext context{host};
  NoWindow window;
  ov::BridgeSession session{kKey, &ov::main_window_grants(), {}};
  const char* page = builtin ? "ostravane://localhost/" : "https://elsewhere.example/";
  ov::CommandReply reply = ov::answer_page_message(message, page, session, window, context);
  if (!builtin && reply.ok) __builtin_trap();  // a foreign page ran a program command
  (void)reply.text();
  return 0;
}
