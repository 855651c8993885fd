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
window.webkit = { messageHandlers: { ostravane: { postMessage: function () { return {}; } } } };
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

TEST_F(BridgeScriptTest, TheReceiverIsHiddenFromThePage) {
  EXPECT_EQ(run("Object.keys(window.__OSTRAVANE_INTERNALS__).indexOf('notePickedFiles')"), "-1");
  EXPECT_EQ(run("typeof window.__OSTRAVANE__.notePickedFiles"), R"("undefined")");
}

}  // namespace
}  // namespace ov
