// The page's side of the injected bridge script, run in the web view's own JavaScript
// engine without a window: a stand-in window and file inputs take the host's picks.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include "page_bridge.h"

namespace ov {
namespace {

// Just enough of a page for the script: a top window with the message channel, file
// inputs, and `fire(input, type)` dispatching to the window's capture listeners.
constexpr const char* kPage = R"JS(
var window = globalThis;
window.top = window;
var posted = [];
window.webkit = { messageHandlers: { ostravane: { postMessage: function (message) { posted.push(message.cmd); return { ok: true, value: "sent" }; } } } };
var listeners = [];
window.addEventListener = function (type, handler, capture) { listeners.push({ type: type, handler: handler, capture: capture }); };
function HTMLInputElement(type, files) { this.type = type; this.files = files; }
function fire(input, type) {
  listeners.forEach(function (entry) { if (entry.type === type) entry.handler({ type: type, target: input }); });
}
function file(name, size) { return { name: name, size: size }; }
)JS";

class BridgeScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = jsc_context_new();
    run(kPage);
    run(bridge_script("00ff"));
  }
  void TearDown() override { g_object_unref(context_); }

  // The script's value as JSON text; a thrown exception fails the test.
  std::string run(const std::string& script) {
    JSCValue* value = jsc_context_evaluate(context_, script.c_str(), -1);
    if (JSCException* exception = jsc_context_get_exception(context_)) {
      ADD_FAILURE() << jsc_exception_report(exception);
      jsc_context_clear_exception(context_);
    }
    char* json = jsc_value_to_json(value, 0);
    std::string text = json ? json : "undefined";
    g_free(json);
    g_object_unref(value);
    return text;
  }

  JSCContext* context_ = nullptr;
};

TEST_F(BridgeScriptTest, OnlyThePickedFilesOfTheNextFileInputChangeGetTheirPaths) {
  run(picked_files_script({{"board.tgz", 10, "/jobs/a/board.tgz"},
                           {"board.tgz", 20, "/jobs/b/board.tgz"},
                           {"spare.zip", 5, "/jobs/spare.zip"}}));
  run("var text = new HTMLInputElement('text', null); fire(text, 'input');");
  run("var picked = [file('board.tgz', 20), file('board.tgz', 10), file('other.zip', 10), file('board.tgz', 30)];"
      "var input = new HTMLInputElement('file', picked); fire(input, 'input'); fire(input, 'change');");
  // Matched by name and size; a text input's typing leaves the picks for the file input.
  EXPECT_EQ(run("picked.map(function (f) { return f.path === undefined ? null : f.path; })"),
            R"(["/jobs/b/board.tgz","/jobs/a/board.tgz",null,null])");
  // The path stays what the host said.
  EXPECT_EQ(run("'use strict'; try { picked[0].path = '/etc/passwd'; 'written' } catch (e) { 'refused' }"),
            R"("refused")");
  EXPECT_EQ(run("picked[0].path"), R"("/jobs/b/board.tgz")");
  // That change used up the picks: a later file matching the unused one gets no path.
  run("var later = [file('spare.zip', 5)]; fire(new HTMLInputElement('file', later), 'change');");
  EXPECT_EQ(run("later[0].path === undefined"), "true");
}

TEST_F(BridgeScriptTest, ACancelledChooserClearsEarlierPicks) {
  run(picked_files_script({{"board.tgz", 10, "/jobs/board.tgz"}}));
  run(picked_files_script({}));
  run("var dropped = [file('board.tgz', 10)]; fire(new HTMLInputElement('file', dropped), 'change');");
  EXPECT_EQ(run("dropped[0].path === undefined"), "true");
}

// Arguments nested past the bound are refused by the page's side before anything is sent,
// a hundred thousand levels and a cycle included; every call settles once.
TEST_F(BridgeScriptTest, ArgumentsNestedTooDeepAreRefusedBeforeTheyAreSent) {
  run("function nested(levels) { var top = {}; var at = top; for (var i = 1; i < levels; i++) { at.a = {}; at = at.a; } return top; }"
      "var settled = {};"
      "function call(label, args) {"
      "  window.__OSTRAVANE__.invoke('fs_path_exists', args).then(function (v) { settled[label] = 'sent'; },"
      "                                                              function (e) { settled[label] = e; });"
      "}"
      "var cycle = { list: [] }; cycle.list.push(cycle);"
      "call('at the bound', nested(64));"
      "call('one over', nested(65));"
      "call('100000 levels', nested(100000));"
      "call('a cycle', cycle);"
      "call('a long byte array', { data: new Uint8Array(1 << 20), path: '/' });");
  const std::string refused = R"("The command's arguments are nested deeper than 64 levels")";
  EXPECT_EQ(run("settled['at the bound']"), R"("sent")");
  EXPECT_EQ(run("settled['one over']"), refused);
  EXPECT_EQ(run("settled['100000 levels']"), refused);
  EXPECT_EQ(run("settled['a cycle']"), refused);
  EXPECT_EQ(run("settled['a long byte array']"), R"("sent")");
  EXPECT_EQ(run("posted.length"), "2");
}

TEST_F(BridgeScriptTest, TheReceiverIsHiddenFromThePage) {
  EXPECT_EQ(run("Object.keys(window.__OSTRAVANE_INTERNALS__).indexOf('notePickedFiles')"), "-1");
  EXPECT_EQ(run("typeof window.__OSTRAVANE__.notePickedFiles"), R"("undefined")");
}

}  // namespace
}  // namespace ov
