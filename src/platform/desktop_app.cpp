#include "desktop_app.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <list>
#include <memory>
#include <optional>

#include "desktop_services.h"
#include "main_window.h"
#include "web_context.h"

namespace ov::platform {
namespace {

// A later start's connection while its request is still on the way. An idle one is
// dropped after kRequestPatience; beyond kMaxPendingRequests the oldest is dropped.
constexpr guint kRequestPatienceSeconds = 2;
constexpr std::size_t kMaxPendingRequests = 16;

struct Run;
struct PendingRequest {
  Run* run = nullptr;
  std::unique_ptr<WindowRequest> request;
  SourceOwner readable;
  SourceOwner expiry;
};

struct Run {
  const WindowSetup* window_setup;
  std::unique_ptr<WebContext> web;
  std::unique_ptr<MainWindow> window;
  std::optional<DesktopError> failure;
  SourceOwner setup;
  const WindowRequests* instance = nullptr;
  SourceOwner requests;
  std::list<PendingRequest> pending;
};

void forget(PendingRequest* pending) {
  auto& list = pending->run->pending;
  list.remove_if([pending](const PendingRequest& entry) { return &entry == pending; });
}

// Reads what a connection has sent so far; false once it is done with (answered or refused).
bool read_request(Run* run, WindowRequest& request) {
  switch (request.read_available()) {
    case WindowRequest::State::kWaiting: return true;
    case WindowRequest::State::kPresent:
      if (run->window) gtk_window_present(run->window->window());
      return false;
    case WindowRequest::State::kRefused: return false;
  }
  return false;
}

gboolean on_request_readable(gint, GIOCondition, gpointer data) {
  auto* pending = static_cast<PendingRequest*>(data);
  if (read_request(pending->run, *pending->request)) return G_SOURCE_CONTINUE;
  pending->readable.ran();
  forget(pending);
  return G_SOURCE_REMOVE;
}

gboolean on_request_expired(gpointer data) {
  auto* pending = static_cast<PendingRequest*>(data);
  pending->expiry.ran();
  forget(pending);
  return G_SOURCE_REMOVE;
}

// Later starts connected: each connection is read as its bytes come, on the main loop
// but never waiting there, and a complete request brings the window forward.
gboolean on_present_request(gint, GIOCondition, gpointer data) {
  auto* run = static_cast<Run*>(data);
  while (auto request = run->instance->accept_request()) {
    if (!read_request(run, *request)) continue;
    // The oldest is the likeliest to be idle; a new one may be a start about to ask.
    if (run->pending.size() >= kMaxPendingRequests) run->pending.pop_front();
    auto& pending = run->pending.emplace_back();
    pending.run = run;
    pending.request = std::move(request);
    pending.readable.set(g_unix_fd_add(pending.request->fd(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                       on_request_readable, &pending));
    pending.expiry.set(g_timeout_add_seconds(kRequestPatienceSeconds, on_request_expired, &pending));
  }
  return G_SOURCE_CONTINUE;
}

// The set-up step: runs once the loop is ready. A failure ends the loop and the run.
gboolean setup_main_window(gpointer data) {
  auto* run = static_cast<Run*>(data);
  run->setup.ran();
  const WindowSetup& setup = *run->window_setup;
  auto web = WebContext::create(setup.identifier, *setup.files, *setup.downloads);
  if (!web) {
    run->failure = DesktopError{DesktopFailure::kWindow, web.error()};
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  run->web = std::move(*web);
  MainWindow::Options options;
  options.setup = run->window_setup;
  options.web = run->web.get();
  options.on_closed = [] { gtk_main_quit(); };
  auto window = MainWindow::create(std::move(options));
  if (!window) {
    run->failure = DesktopError{DesktopFailure::kWindow, window.error()};
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  run->window = std::move(*window);
  return G_SOURCE_REMOVE;
}

}  // namespace

std::unique_ptr<HostServices> make_desktop_services() { return std::make_unique<DesktopServices>(); }

Status<DesktopError> run_desktop(const WindowSetup& setup, const WindowRequests* instance) {
  if (!setup.files || !setup.downloads || !setup.page || !setup.host)
    return Fail<DesktopError>{{DesktopFailure::kToolkit, "the context has no interface files"}};
  // The window's class, so the desktop entry and the running window belong together.
  g_set_prgname(setup.identifier.c_str());
  g_set_application_name(setup.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr))
    return Fail<DesktopError>{{DesktopFailure::kToolkit, "cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)"}};
  Run run{&setup, nullptr, nullptr, std::nullopt, {}, instance, {}, {}};
  run.setup.set(g_idle_add(setup_main_window, &run));
  if (instance && instance->request_fd() >= 0)
    run.requests.set(g_unix_fd_add(instance->request_fd(), G_IO_IN, on_present_request, &run));
  gtk_main();
  run.pending.clear();
  run.requests.cancel();
  run.setup.cancel();
  run.window.reset();
  run.web.reset();
  if (run.failure) return Fail<DesktopError>{std::move(*run.failure)};
  return kDone;
}

}  // namespace ov::platform
