#include "desktop_app.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <optional>

#include "desktop_services.h"
#include "main_window.h"
#include "web_context.h"

namespace ov::platform {
namespace {

struct Run {
  const AppContext* app;
  CommandContext* commands;
  std::unique_ptr<WebContext> web;
  std::unique_ptr<MainWindow> window;
  std::optional<DesktopError> failure;
  SourceOwner setup;
  const SingleInstance* instance = nullptr;
  SourceOwner requests;
};

// A later start asked for the window: bring it forward.
gboolean on_present_request(gint, GIOCondition, gpointer data) {
  auto* run = static_cast<Run*>(data);
  if (run->instance->take_request() && run->window) gtk_window_present(run->window->window());
  return G_SOURCE_CONTINUE;
}

// The set-up step: runs once the loop is ready. A failure ends the loop and the run.
gboolean setup_main_window(gpointer data) {
  auto* run = static_cast<Run*>(data);
  run->setup.ran();
  auto web = WebContext::create(run->app->configuration.identifier, *run->app->assets, run->commands->host,
                               run->commands->transfers);
  if (!web) {
    run->failure = DesktopError{DesktopFailure::kWindow, web.error()};
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  run->web = std::move(*web);
  MainWindow::Options options;
  options.app = run->app;
  options.commands = run->commands;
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

Status<DesktopError> run_desktop(const AppContext& app, CommandContext& commands, const SingleInstance* instance) {
  if (!app.assets) return Fail<DesktopError>{{DesktopFailure::kToolkit, "the context has no interface files"}};
  const std::string identifier(app.configuration.identifier);
  // The window's class, so the desktop entry and the running window belong together.
  g_set_prgname(identifier.c_str());
  g_set_application_name(std::string(app.configuration.product_name).c_str());
  if (!gtk_init_check(nullptr, nullptr))
    return Fail<DesktopError>{{DesktopFailure::kToolkit, "cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)"}};
  Run run{&app, &commands, nullptr, nullptr, std::nullopt, {}, instance, {}};
  run.setup.set(g_idle_add(setup_main_window, &run));
  if (instance && instance->request_fd() >= 0)
    run.requests.set(g_unix_fd_add(instance->request_fd(), G_IO_IN, on_present_request, &run));
  gtk_main();
  run.requests.cancel();
  run.setup.cancel();
  run.window.reset();
  run.web.reset();
  if (run.failure) return Fail<DesktopError>{std::move(*run.failure)};
  return kDone;
}

}  // namespace ov::platform
