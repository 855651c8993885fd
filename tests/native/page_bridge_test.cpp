#include "page_bridge.h"

#include <gtest/gtest.h>

#include "fake_host.h"

namespace ov {
namespace {

class FakeWindow : public WindowOperations {
 public:
  void minimize() override { calls.push_back("minimize"); }
  void toggle_maximize() override {
    calls.push_back("toggle_maximize");
    maximized = !maximized;
  }
  void close() override { calls.push_back("close"); }
  void start_dragging() override { calls.push_back("start_dragging"); }
  bool is_maximized() override { return maximized; }
  std::vector<std::string> calls;
  bool maximized = false;
};

const std::string kKey(64, 'a');
const std::string kPage = "ostravane://localhost/";

class PageBridgeTest : public ::testing::Test {
 protected:
  CommandReply send(const Json& message, const std::string& page = kPage) {
    return answer_page_message(message, page, session, window, context);
  }
  Json call(std::string cmd, Json args = Json::object(), std::string key = kKey) {
    return {{"key", std::move(key)}, {"cmd", std::move(cmd)}, {"args", std::move(args)}};
  }
  testing::FakeHost host;
  CommandContext context{host};
  FakeWindow window;
  BridgeSession session{kKey, &main_window_grants(), {}};
};

TEST_F(PageBridgeTest, ProgramCommandsFromTheOwnPageReachTheDispatcher) {
  auto reply = send(call("fs_path_exists", {{"path", "/"}}));
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.value, Json(true));
  auto unknown = send(call("no_such_command"));
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.value, "Command no_such_command not found");
}

TEST_F(PageBridgeTest, MissingArgsCountAsAnEmptyObject) {
  host.downloads = "/home/u/Downloads";
  for (const Json& message : {Json{{"key", kKey}, {"cmd", "fs_get_downloads_dir"}},
                              Json{{"key", kKey}, {"cmd", "fs_get_downloads_dir"}, {"args", nullptr}}}) {
    auto reply = send(message);
    EXPECT_TRUE(reply.ok) << message.dump();
    EXPECT_EQ(reply.value, "/home/u/Downloads");
  }
}

struct RefusedCase {
  const char* what;
  std::string key;
  std::string page;
};

TEST_F(PageBridgeTest, CallsWithoutTheKeyOrFromAnotherOriginAreRefusedWithTheGrantText) {
  const std::vector<RefusedCase> cases = {
      {"no key", "", kPage},
      {"a wrong key", std::string(64, 'b'), kPage},
      {"a key cut short", kKey.substr(0, 63), kPage},
      {"another origin", kKey, "https://example.com/"},
      {"another host of the scheme", kKey, "ostravane://elsewhere/"},
      {"no page address", kKey, ""},
  };
  for (const auto& c : cases) {
    auto reply = send(call("fs_path_exists", {{"path", "/"}}, c.key), c.page);
    EXPECT_FALSE(reply.ok) << c.what;
    EXPECT_EQ(reply.value, "Command fs_path_exists not allowed by ACL") << c.what;
    auto builtin = send(call("plugin:window|close", {{"label", "main"}}, c.key), c.page);
    EXPECT_EQ(builtin.value, "Command plugin:window|close not allowed by ACL") << c.what;
  }
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(PageBridgeTest, AnEmptySessionKeyNeverMatches) {
  session.key.clear();
  auto reply = send(call("fs_path_exists", {{"path", "/"}}, ""));
  EXPECT_EQ(reply.value, "Command fs_path_exists not allowed by ACL");
}

TEST_F(PageBridgeTest, WindowOperationsRunBehindTheGrantCheck) {
  for (const char* name : {"minimize", "toggle_maximize", "close", "start_dragging"}) {
    auto reply = send(call(std::string("plugin:window|") + name, {{"label", "main"}}));
    EXPECT_TRUE(reply.ok) << name;
    EXPECT_TRUE(reply.value.is_null()) << name;
  }
  EXPECT_EQ(window.calls, (std::vector<std::string>{"minimize", "toggle_maximize", "close", "start_dragging"}));
  EXPECT_EQ(send(call("plugin:window|is_maximized", {{"label", "main"}})).value, Json(true));
  for (const char* refused : {"plugin:window|maximize", "plugin:window|unmaximize", "plugin:window|Minimize",
                              "plugin:window|create", "plugin:webview|create_webview_window", "plugin:nothing|x"}) {
    auto reply = send(call(refused, {{"label", "main"}}));
    EXPECT_FALSE(reply.ok) << refused;
    EXPECT_EQ(reply.value, "Command " + std::string(refused) + " not allowed by ACL");
  }
}

TEST_F(PageBridgeTest, AnotherWindowLabelIsNotFound) {
  auto reply = send(call("plugin:window|minimize", {{"label", "second"}}));
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, "window not found: second");
  EXPECT_TRUE(send(call("plugin:window|minimize")).ok);  // no label: this window
}

TEST_F(PageBridgeTest, GrantedCommandsTheHostDoesNotOfferAnswerARefusal) {
  auto reply = send(call("plugin:app|version"));
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, "Command plugin:app|version is granted but not available in this desktop host");
}

TEST_F(PageBridgeTest, EventListenersAreRecordedAndRemoved) {
  auto listened = send(call("plugin:event|listen", {{"event", "window-resized"}, {"handler", 7}}));
  EXPECT_TRUE(listened.ok);
  EXPECT_EQ(listened.value, Json(7));
  EXPECT_TRUE(session.subscriptions.has_listener("window-resized"));
  EXPECT_TRUE(send(call("plugin:event|unlisten", {{"event", "window-resized"}, {"eventId", 7}})).ok);
  EXPECT_FALSE(session.subscriptions.has_listener("window-resized"));

  auto bad_name = send(call("plugin:event|listen", {{"event", "with space"}, {"handler", 1}}));
  EXPECT_FALSE(bad_name.ok);
  EXPECT_EQ(bad_name.value.get<std::string>().rfind("invalid args `event` for command `plugin:event|listen`", 0), 0u);
  auto no_handler = send(call("plugin:event|listen", {{"event", "window-resized"}}));
  EXPECT_FALSE(no_handler.ok);
  EXPECT_EQ(no_handler.value.get<std::string>().rfind("invalid args `handler`", 0), 0u);
}

TEST_F(PageBridgeTest, MalformedMessagesGetOneClearAnswer) {
  for (const Json& message : {Json(nullptr), Json("text"), Json::array({1}), Json({{"cmd", 5}}), Json({{"key", kKey}})}) {
    auto reply = send(message);
    EXPECT_FALSE(reply.ok) << message.dump();
    EXPECT_EQ(reply.value.get<std::string>().rfind("invalid bridge message", 0), 0u);
  }
}

TEST(OversizedMessage, IsRefusedWithItsSizeAndTheBound) {
  EXPECT_FALSE(refuse_oversized_message("fs_append_log", kMaxPageMessageBytes));
  auto refused = refuse_oversized_message("db_upsert_part", 20 * 1024 * 1024 + 512 * 1024);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->ok);
  EXPECT_EQ(refused->value,
            "The message of `db_upsert_part` holds 20.5 MB of arguments; a message carries at most 16 MB "
            "(large contents go to the host as uploads)");
  EXPECT_EQ(refuse_oversized_message("", kMaxPageMessageBytes + 1)->value.get<std::string>().substr(0, 37),
            "A message to the host holds 16.0 MB o");
}

// Arguments nested `levels` deep: lists within lists, the arguments object the first level.
std::string message_nested(int levels) {
  std::string args = "{\"a\":" + std::string(static_cast<std::size_t>(levels - 1), '[') +
                     std::string(static_cast<std::size_t>(levels - 1), ']') + "}";
  return R"({"key":"k","cmd":"fs_path_exists","args":)" + args + "}";
}

TEST(ReadPageMessage, RefusesNestingPastTheBoundAtOnce) {
  auto at_bound = read_page_message(message_nested(kMaxArgumentDepth));
  ASSERT_TRUE(at_bound) << at_bound.error();
  EXPECT_EQ((*at_bound)["cmd"], "fs_path_exists");
  EXPECT_EQ(read_page_message(message_nested(kMaxArgumentDepth + 1)).error(),
            "The command's arguments are nested deeper than 64 levels");
  // A hundred thousand levels are refused without reading them all into values.
  EXPECT_EQ(read_page_message(message_nested(100000)).error(), too_deep_arguments_text());
  // A message that holds a deep list after its name, or is no JSON at all.
  EXPECT_EQ(read_page_message(R"({"cmd":"x","args":{},"later":)" + std::string(70, '[')).error(),
            too_deep_arguments_text());
  EXPECT_EQ(read_page_message("{\"cmd\":").error(), "invalid bridge message: the message is not JSON");
  EXPECT_TRUE(read_page_message("null")->is_null());
}

TEST(Origin, IsSchemeAndHostInLowerCase) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"ostravane://localhost/", "ostravane://localhost"},
      {"ostravane://localhost", "ostravane://localhost"},
      {"OSTRAVANE://LocalHost/help?x#y", "ostravane://localhost"},
      {"https://user:pw@example.com:8080/a", "https://example.com:8080"},
      {"ostravane://localhost.evil.com/", "ostravane://localhost.evil.com"},
      {"about:blank", std::nullopt},
      {"data:text/html,x", std::nullopt},
      {"blob:ostravane://localhost/1234", std::nullopt},
      {"", std::nullopt},
      {"ostravane:///path", std::nullopt},
  };
  for (const auto& [address, origin] : cases) EXPECT_EQ(origin_of(address), origin) << address;
  EXPECT_TRUE(is_own_origin("ostravane://localhost/settings"));
  EXPECT_FALSE(is_own_origin("ostravane://localhost.evil.com/"));
  EXPECT_FALSE(is_own_origin("ostravane://localhost:81/"));
}

TEST(BridgeKey, IsRandomHexOfTheNamedLength) {
  auto first = make_bridge_key();
  auto second = make_bridge_key();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), kBridgeKeyBytes * 2);
  EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(bridge_keys_match(*first, *first));
  EXPECT_FALSE(bridge_keys_match(*first, *second));
  EXPECT_FALSE(bridge_keys_match("", ""));
}

TEST(BridgeScript, CarriesTheKeyAndDefinesTheThreeGlobals) {
  std::string script = bridge_script("00ff");
  EXPECT_NE(script.find("var key = \"00ff\";"), std::string::npos);
  for (const char* global : {"__OSTRAVANE__", "__OSTRAVANE_IPC__", "__OSTRAVANE_INTERNALS__", "plugin:event|listen",
                             "plugin:event|unlisten", "messageHandlers"})
    EXPECT_NE(script.find(global), std::string::npos) << global;
  // A key can never close the string it sits in.
  EXPECT_NE(bridge_script("\"+alert(1)+\"").find(R"("\"+alert(1)+\"")"), std::string::npos);
}

TEST(HostEventScript, PassesNameAndPayloadAsJson) {
  std::string script = host_event_script("window-resized", {{"width", 10}, {"height", 20}});
  EXPECT_NE(script.find(R"(dispatchHostEvent("window-resized", {"width":10,"height":20}))"), std::string::npos);
}

TEST(PickedFilesScript, HandsEveryPickToTheBridgeAsJson) {
  std::string script = picked_files_script({{"board.tgz", 1234, "/home/u/jobs/board.tgz"},
                                            {"b\"1.zip", 0, "/tmp/</script>/b\"1.zip"}});
  EXPECT_NE(script.find(R"(notePickedFiles([{"name":"board.tgz","size":1234,"path":"/home/u/jobs/board.tgz"},)"
                        R"({"name":"b\"1.zip","size":0,"path":"/tmp/</script>/b\"1.zip"}]))"),
            std::string::npos)
      << script;
  // No picks (a chooser whose files cannot be described) clears the earlier ones.
  EXPECT_NE(picked_files_script({}).find("notePickedFiles([])"), std::string::npos);
  // The bridge keeps the receiver out of the page's enumerable globals.
  EXPECT_NE(bridge_script("00").find(R"(defineProperty(internals, "notePickedFiles")"), std::string::npos);
}

TEST(Navigation, OnlyTheUsersLinkClickLeavesTheOwnOriginAndThenForTheBrowser) {
  constexpr auto kClick = NavigationCause::kUsersLinkClick;
  constexpr auto kScript = NavigationCause::kOther;
  struct Case {
    std::string address;
    NavigationCause cause;
    NavigationVerdict verdict;
  };
  const std::vector<Case> cases = {
      {"ostravane://localhost/help", kScript, NavigationVerdict::kAllow},
      {"https://example.com/", kClick, NavigationVerdict::kOpenInBrowser},
      {"http://example.com/", kClick, NavigationVerdict::kOpenInBrowser},
      {"HTTPS://example.com/", kClick, NavigationVerdict::kOpenInBrowser},
      // A script's navigation of any frame (location, a link it clicks, a frame, a form).
      {"http://127.0.0.1:18431/?x", kScript, NavigationVerdict::kBlock},
      {"https://example.com/", kScript, NavigationVerdict::kBlock},
      {"about:blank", kScript, NavigationVerdict::kAllow},
      {"blob:ostravane://localhost/1", kClick, NavigationVerdict::kAllow},
      {"file:///etc/passwd", kClick, NavigationVerdict::kBlock},
      {"ostravane://other/", kClick, NavigationVerdict::kBlock},
      {"javascript:alert(1)", kClick, NavigationVerdict::kBlock},
      {"mailto:a@b.c", kClick, NavigationVerdict::kBlock},
  };
  for (const auto& c : cases) EXPECT_EQ(navigation_verdict(c.address, c.cause), c.verdict) << c.address;
  EXPECT_EQ(new_window_verdict("https://example.com/", kClick), NavigationVerdict::kOpenInBrowser);
  EXPECT_EQ(new_window_verdict("https://example.com/", kScript), NavigationVerdict::kBlock);
  EXPECT_EQ(new_window_verdict("ostravane://localhost/", kClick), NavigationVerdict::kBlock);
  EXPECT_TRUE(main_frame_document_allowed("ostravane://localhost/index.txt"));
  EXPECT_FALSE(main_frame_document_allowed("https://example.com/"));
}

}  // namespace
}  // namespace ov
