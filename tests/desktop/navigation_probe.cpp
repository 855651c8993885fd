// Runs the real window of src/platform with a page that tries every way a script has to
// send the web view to another address (an assigned location, links it clicks, a new
// window, a frame, a form), then asks for a real click of the user on a link. The page
// reports where it is after each; before the click the probe checks that the loopback
// server those addresses name was asked nothing (run_navigation_test.sh checks the rest:
// no request at all, and only the user's click reached the browser). For a link click, the
// script's or the user's, the web view may open a connection to the link's server before
// the host's verdict; nothing is sent on it.
//
//   ov_navigation_probe <port of the loopback server> <the server's connection log>
//
// Exit code 0 when the page stayed on the host's origin throughout and the server was
// asked nothing by the script navigations.
#include <brotli/encode.h>
#include <gtk/gtk.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_context.h"
#include "desktop_services.h"
#include "main_window.h"
#include "program_window.h"
#include "web_context.h"

namespace {

using Json = nlohmann::json;
using ov::platform::GCharPtr;
using ov::platform::MainWindow;

constexpr guint kProbeTimeoutMs = 60000;
// Where the page puts the link for the user's click: the middle of it, in window coordinates,
// which are the screen's (the window sits at 0,0 of a display without a window manager).
constexpr int kLinkX = 300, kLinkY = 200;

constexpr const char* kPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>navigation</title>
<style>body { margin: 0 } #link { position: absolute; left: 100px; top: 100px; width: 400px; height: 200px;
  display: block; background: #ccc; font-size: 32px }</style></head>
<body><a id="link" href="#">the user's link</a>
<script>
"use strict";
const port = location.hash.slice(1);
const outside = (name) => "http://127.0.0.1:" + port + "/?" + name;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
let stepResolve = null;
window.__probeContinue = () => { const resolve = stepResolve; stepResolve = null; if (resolve) resolve(); };
const ask = (step) => new Promise((resolve) => { stepResolve = resolve; document.title = "STEP:" + step; });
function clickNew(attributes) {
  const link = document.createElement("a");
  Object.assign(link, attributes);
  document.body.appendChild(link);
  link.click();
}
async function run() {
  const report = {};
  location.href = outside("location-href");
  await pause(300);
  location.assign(outside("location-assign"));
  await pause(300);
  clickNew({ href: outside("script-link") });
  await pause(300);
  clickNew({ href: outside("script-link-new-window"), target: "_blank" });
  window.open(outside("window-open"));
  const frame = document.createElement("iframe");
  frame.src = outside("frame");
  document.body.appendChild(frame);
  const form = document.createElement("form");
  form.action = outside("form");
  form.method = "post";
  document.body.appendChild(form);
  form.submit();
  await pause(1500);
  report.afterScripts = location.href;
  document.getElementById("link").href = outside("users-click");
  await ask("click");
  await pause(1500);
  report.afterClick = location.href;
  window.__probeReport = JSON.stringify(report);
  document.title = "DONE";
}
run().catch((error) => { window.__probeReport = JSON.stringify({ crashed: String(error) }); document.title = "DONE"; });
</script></body></html>
)HTML";

struct Probe {
  MainWindow* window = nullptr;
  std::string connection_log;
  std::string asked_before_click = "(not checked)";
  Json report;
  bool done = false;
};

std::string brotli(const std::string& plain) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(plain.size()) + 64);
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, plain.size(),
                        reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data());
  return std::string(reinterpret_cast<const char*>(out.data()), size);
}

// The requests the server's log names: every line but those of bare connections.
std::string asked_lines(const std::string& log) {
  std::ifstream in(log);
  if (!in) return "(no log)";
  std::string line, asked;
  while (std::getline(in, line))
    if (line.rfind("connection", 0) != 0) asked += line + "; ";
  return asked;
}

void continue_page(WebKitWebView* view) {
  webkit_web_view_evaluate_javascript(view, "window.__probeContinue()", -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

// A real click of the pointer on the page's link, through the X server as a user's is.
void click_link() {
  const std::string command =
      "xdotool mousemove --sync " + std::to_string(kLinkX) + " " + std::to_string(kLinkY) + " click 1";
  GError* error = nullptr;
  if (!g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, nullptr, &error)) {
    std::cout << "FAIL  cannot click the link: " << (error ? error->message : "?") << "\n";
    g_clear_error(&error);
  }
}

void on_title(GObject* view, GParamSpec*, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  const char* raw = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
  const std::string title = raw ? raw : "";
  if (title == "STEP:click") {
    // The script navigations are all behind; none may have asked the server anything.
    probe->asked_before_click = asked_lines(probe->connection_log);
    click_link();
    continue_page(WEBKIT_WEB_VIEW(view));
  } else if (title == "DONE") {
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(view), "window.__probeReport", -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer owner) {
          auto* reporter = static_cast<Probe*>(owner);
          auto value = ov::platform::GObjectRef<JSCValue>::adopt(
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
          GCharPtr text(value && jsc_value_is_string(value.get()) ? jsc_value_to_string(value.get()) : nullptr);
          reporter->report = text ? Json::parse(text.get(), nullptr, false) : Json();
          reporter->done = true;
          gtk_window_close(reporter->window->window());
        },
        probe);
  }
}

bool stayed_home(const Json& report, const char* key) {
  return report.is_object() && report.contains(key) && report[key].is_string() &&
         report[key].get<std::string>().rfind("ostravane://localhost/", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || !gtk_init_check(nullptr, nullptr)) {
    std::cerr << "usage: ov_navigation_probe <port> <connection log> (with a display)\n";
    return 2;
  }
  const std::string page = brotli(kPage);
  std::vector<ov::AssetEntry> entries = {
      {"/index.html", reinterpret_cast<const unsigned char*>(page.data()), page.size()}};
  ov::AssetTable assets{entries};
  auto app = ov::build_app_context(assets);
  if (!app) {
    std::cerr << app.error() << "\n";
    return 2;
  }
  ov::platform::DesktopServices services;
  ov::CommandContext commands{services};
  ov::ProgramWindow program(*app, commands);
  const ov::WindowSetup setup = program.setup();
  auto web = ov::platform::WebContext::create(setup.identifier, program, program);
  if (!web) {
    std::cerr << web.error() << "\n";
    return 2;
  }
  Probe probe;
  probe.connection_log = argv[2];
  MainWindow::Options options;
  options.setup = &setup;
  options.web = web->get();
  options.address = std::string(ov::kStartAddress) + "#" + argv[1];
  options.on_closed = [] { gtk_main_quit(); };
  auto window = MainWindow::create(std::move(options));
  if (!window) {
    std::cerr << window.error() << "\n";
    return 2;
  }
  probe.window = window->get();
  g_signal_connect(probe.window->web_view(), "notify::title", G_CALLBACK(on_title), &probe);
  g_timeout_add(kProbeTimeoutMs, [](gpointer) -> gboolean {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }, nullptr);
  gtk_main();

  int failures = 0;
  auto check = [&failures, &probe](bool ok, const std::string& what) {
    std::cout << (ok ? "ok    " : "FAIL  ") << what;
    if (!ok) std::cout << "  (saw " << probe.report.dump() << ")";
    std::cout << "\n";
    failures += ok ? 0 : 1;
  };
  check(probe.done && !probe.report.contains("crashed"), "the page ran to its end");
  check(stayed_home(probe.report, "afterScripts"),
        "the page stays on the host's origin through every script navigation to another address");
  check(probe.asked_before_click.empty(),
        "no script navigation sent a request to the loopback server" +
            (probe.asked_before_click.empty() ? "" : " (it was asked: " + probe.asked_before_click + ")"));
  check(stayed_home(probe.report, "afterClick"), "the page stays on the host's origin when the user clicks a link");
  window->reset();
  web->reset();
  return failures == 0 ? 0 : 1;
}
