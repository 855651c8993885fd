// Builds the single frameless main window and wires the web view inside it to the program's page
// host. MainWindow::create constructs the object and runs build, which creates a user content
// manager with a start-of-document script and a reply-capable message handler, the window and its
// web view, and eight resize strips over the view in a GTK overlay. Page messages, navigation and
// response decisions, download notices and window events arrive through the stored signal
// connections and go to the page host, the web context or the verdict functions. Window changes go
// back to the page as events through emit. The destroyed_ flag, set in on_destroy, stops emit,
// close and the destructor from touching a window GTK has already destroyed.
#define G_LOG_DOMAIN "Ostravane"
#include "main_window.h"

#include <cstring>

namespace ov::platform {
namespace {

// Maps an edge to the named cursor shown over its strip; an edge outside these eight cases falls
// back to "default".
const char* edge_cursor(GdkWindowEdge edge) {
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST: return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH: return "n-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST: return "ne-resize";
    case GDK_WINDOW_EDGE_WEST: return "w-resize";
    case GDK_WINDOW_EDGE_EAST: return "e-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST: return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH: return "s-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST: return "se-resize";
  }
  return "default";
}

// Each strip stores its edge plus one under this key, so a widget without the key, which reads
// back as 0, is told apart from every edge.
constexpr const char* kEdgeKey = "ov-resize-edge";

// The `cmd` of a page message, read without turning the message into text.
std::string command_name_of(JSCValue* message) {
  // A message that is not an object, or whose cmd is missing or not a string, yields an empty
  // name.
  if (!jsc_value_is_object(message)) return {};
  auto command = GObjectRef<JSCValue>::adopt(jsc_value_object_get_property(message, "cmd"));
  if (!command || !jsc_value_is_string(command.get())) return {};
  GCharPtr text(jsc_value_to_string(command.get()));
  return text ? text.get() : "";
}

// Gives the window one icon per size, each drawn by the render callback as 8-bit RGBA rows of size
// * 4 bytes; for size 48 the callback is expected to return 48 * 48 * 4 = 9216 bytes.
void set_window_icons(GtkWindow* window, const std::function<std::vector<std::uint8_t>(int size)>& render) {
  if (!render) return;
  GList* icons = nullptr;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    // The vector lives on the heap so the pixels outlive this loop; the pixbuf's destroy callback
    // deletes it when the last reference to the icon goes.
    auto* pixels = new std::vector<std::uint8_t>(render(size));
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(
        pixels->data(), GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4,
        [](guchar*, gpointer owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, pixels);
    icons = g_list_append(icons, icon);
  }
  // The window takes its own references to the icons, so the list and the references it holds are
  // freed straight after.
  gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace

// The constructor is private, so every window comes from here; when build fails the half-built
// window is destroyed and only the error is returned.
Result<std::unique_ptr<MainWindow>> MainWindow::create(Options options) {
  std::unique_ptr<MainWindow> self(new MainWindow(std::move(options)));
  if (auto built = self->build(); !built) return fail(std::move(built.error()));
  return self;
}

Status<> MainWindow::build() {
  const WindowSetup* setup = options_.setup;
  // The page, host services and web context are used without further checks later, so their
  // absence fails here before anything is created.
  if (!setup || !setup->page || !setup->host || !options_.web) return fail("the main window needs its context");

  content_ = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const std::string handler(kMessageHandlerName);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), handler.c_str(),
                                                                              nullptr))
    return fail("the page bridge's message handler cannot be registered");
  const std::string allowed = std::string(kOwnOrigin) + "/*";
  const char* allow_list[] = {allowed.c_str(), nullptr};
  std::string source = setup->page->document_script();
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content_.get(), script);
  // The content manager keeps its own reference to the script after add_script.
  webkit_user_script_unref(script);
  // The detailed signal name limits this handler to messages sent to this one handler name.
  connections_.push_back(connect_signal(content_.get(), ("script-message-with-reply-received::" + handler).c_str(),
                                        on_script_message, this));

  // The extra reference keeps window_ a valid pointer until it is reset, even after GTK has
  // destroyed the window.
  window_ = GObjectRef<GtkWidget>::retain(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* window = GTK_WINDOW(window_.get());
  gtk_widget_set_name(window_.get(), std::string(kMainWindowLabel).c_str());
  gtk_window_set_role(window, std::string(kMainWindowLabel).c_str());
  gtk_window_set_title(window, setup->product_name.c_str());
  // Without decorations the window has no title bar or frame, which is why it needs the resize
  // strips and start_dragging.
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_default_size(window, kMainWindowWidth, kMainWindowHeight);
  GdkGeometry hints{};
  hints.min_width = kMainWindowMinWidth;
  hints.min_height = kMainWindowMinHeight;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  set_window_icons(window, setup->icon);

  // The web context and content manager are set as construction properties, since a web view takes
  // them only when it is created.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", options_.web->get(),
                                            "user-content-manager", content_.get(), nullptr));
  if (!view) return fail("the web view cannot be created");
  web_view_ = GObjectRef<GtkWidget>::retain(view);
  WebKitSettings* settings = webkit_web_view_get_settings(web_view());
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);

  // The overlay puts the strips above the web view; edges are added before corners, so a corner
  // lies on top where it overlaps an edge strip.
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(window), overlay);
  gtk_container_add(GTK_CONTAINER(overlay), view);
  for (auto edge : {GDK_WINDOW_EDGE_NORTH, GDK_WINDOW_EDGE_SOUTH, GDK_WINDOW_EDGE_WEST, GDK_WINDOW_EDGE_EAST,
                    GDK_WINDOW_EDGE_NORTH_WEST, GDK_WINDOW_EDGE_NORTH_EAST, GDK_WINDOW_EDGE_SOUTH_WEST,
                    GDK_WINDOW_EDGE_SOUTH_EAST})
    add_resize_edge(GTK_OVERLAY(overlay), edge);

  file_chooser_ = std::make_unique<PageFileChooser>(web_view(), *setup->page);
  // Download notices from the web context become page events; the destructor stops the destination
  // watch before the view goes.
  options_.web->watch_download_destinations(web_view(), [this](const std::string& suggested, const std::string& path) {
    emit(kDownloadDestinationEvent, {{"suggestedName", suggested}, {"path", path}});
  });
  options_.web->watch_download_ends(
      web_view(), [this](const std::string& suggested, const std::string& path, const std::string& failure) {
        // An empty failure text is sent as JSON null, so the page sees a success.
        emit(kDownloadEndEvent, {{"suggestedName", suggested},
                                 {"path", path},
                                 {"failure", failure.empty() ? Json(nullptr) : Json(failure)}});
      });
  connections_.push_back(connect_signal(view, "decide-policy", on_decide_policy, this));
  connections_.push_back(connect_signal(view, "load-changed", on_load_changed, this));
  connections_.push_back(connect_signal(view, "user-message-received", on_user_message, this));
  connections_.push_back(connect_signal(view, "button-press-event", on_page_button_press, this));
  connections_.push_back(connect_signal(window_.get(), "size-allocate", on_size_allocate, this));
  connections_.push_back(connect_signal(window_.get(), "window-state-event", on_window_state, this));
  connections_.push_back(connect_signal(window_.get(), "destroy", on_destroy, this));

  // The first load starts only after every handler is connected, so its policy decisions and load
  // events are all seen.
  webkit_web_view_load_uri(web_view(), options_.address.c_str());
  gtk_widget_show_all(window_.get());
  return kDone;
}

// Places one strip for an edge: sides get kResizeEdge and corners kResizeCorner. NORTH_WEST is
// north and west, so it is a 12 by 12 square at the top left; EAST is 5 wide, aligned to the end
// and filled over the full height.
void MainWindow::add_resize_edge(GtkOverlay* overlay, GdkWindowEdge edge) {
  GtkWidget* strip = gtk_event_box_new();
  edges_.push_back(GObjectRef<GtkWidget>::retain(strip));
  g_object_set_data(G_OBJECT(strip), kEdgeKey, GINT_TO_POINTER(static_cast<int>(edge) + 1));
  bool north = edge == GDK_WINDOW_EDGE_NORTH || edge == GDK_WINDOW_EDGE_NORTH_WEST || edge == GDK_WINDOW_EDGE_NORTH_EAST;
  bool south = edge == GDK_WINDOW_EDGE_SOUTH || edge == GDK_WINDOW_EDGE_SOUTH_WEST || edge == GDK_WINDOW_EDGE_SOUTH_EAST;
  bool west = edge == GDK_WINDOW_EDGE_WEST || edge == GDK_WINDOW_EDGE_NORTH_WEST || edge == GDK_WINDOW_EDGE_SOUTH_WEST;
  bool east = edge == GDK_WINDOW_EDGE_EAST || edge == GDK_WINDOW_EDGE_NORTH_EAST || edge == GDK_WINDOW_EDGE_SOUTH_EAST;
  bool corner = (north || south) && (west || east);
  int thickness = corner ? kResizeCorner : kResizeEdge;
  gtk_widget_set_halign(strip, west ? GTK_ALIGN_START : east ? GTK_ALIGN_END : GTK_ALIGN_FILL);
  gtk_widget_set_valign(strip, north ? GTK_ALIGN_START : south ? GTK_ALIGN_END : GTK_ALIGN_FILL);
  gtk_widget_set_size_request(strip, (west || east) ? thickness : -1, (north || south) ? thickness : -1);
  // Event boxes need the press mask to receive the button presses that start a resize.
  gtk_widget_add_events(strip, GDK_BUTTON_PRESS_MASK);
  gtk_overlay_add_overlay(overlay, strip);
  connections_.push_back(connect_signal(strip, "button-press-event", on_edge_button_press, this));
  // The cursor can be set only once the strip is realized and has its own GDK window.
  connections_.push_back(connect_signal(strip, "realize", on_edge_realize, this));
}

// Teardown order matters: the pending close is cancelled so its idle never runs on a freed object,
// and every handler is disconnected before the window is destroyed, so on_destroy and on_closed do
// not run for a destruction that starts here.
MainWindow::~MainWindow() {
  close_source_.cancel();
  if (options_.web && web_view_) options_.web->forget_download_destinations(web_view());
  connections_.clear();
  file_chooser_.reset();
  if (!destroyed_ && window_) gtk_widget_destroy(window_.get());
}

// Evaluation is fire-and-forget: no callback, so nothing refers back to the window once the script
// is sent.
void MainWindow::emit(std::string_view event, const Json& payload) {
  if (destroyed_) return;
  std::optional<std::string> script = options_.setup->page->event_script(event, payload);
  if (!script) return;
  webkit_web_view_evaluate_javascript(web_view(), script->c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void MainWindow::minimize() { gtk_window_iconify(window()); }

void MainWindow::toggle_maximize() {
  if (is_maximized())
    gtk_window_unmaximize(window());
  else
    gtk_window_maximize(window());
}

void MainWindow::close() {
  // After the reply: the page's promise settles before its window goes.
  if (close_source_.pending() || destroyed_) return;
  // The idle clears its id before closing, so a later cancel does not remove a source that has
  // already finished, and it runs only once.
  close_source_.set(g_idle_add(
      [](gpointer data) -> gboolean {
        auto* self = static_cast<MainWindow*>(data);
        self->close_source_.ran();
        gtk_window_close(self->window());
        return G_SOURCE_REMOVE;
      },
      this));
}

// Uses the last press recorded on the page; before any press the defaults ask for the primary
// button at the current time.
void MainWindow::start_dragging() {
  gtk_window_begin_move_drag(window(), static_cast<gint>(last_press_.button), static_cast<gint>(last_press_.x_root),
                             static_cast<gint>(last_press_.y_root), last_press_.time);
}

bool MainWindow::is_maximized() { return gtk_window_is_maximized(window()); }

// A handler that cannot open the address is only logged; the page is not told.
void MainWindow::open_in_browser(const std::string& address) {
  if (auto opened = options_.setup->host->open_with_default_handler(address); !opened)
    g_warning("cannot open %s in the browser: %s", address.c_str(), opened.error().c_str());
}

gboolean MainWindow::on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                       gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  // The reply may come after a nested loop (a dialog) or from the command worker, by
  // which time the window may be gone: the answer holds its own references.
  webkit_script_message_reply_ref(reply);
  // Every copy of an answer shares this one reply reference, which is dropped when the last copy
  // goes.
  auto held = std::shared_ptr<WebKitScriptMessageReply>(reply, webkit_script_message_reply_unref);
  // The JavaScript context is kept alive as well, because the answer builds its value in it.
  auto context = std::shared_ptr<JSCContext>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))),
                                             [](JSCContext* held_context) { g_object_unref(held_context); });
  // A message the engine cannot write as JSON (nested past its own limits) reads as null,
  // which the bridge refuses with one answer like any other malformed message.
  GCharPtr text(jsc_value_to_json(message, 0));
  auto reply_with = [held, context](std::string name) {
    return [held, context, name = std::move(name)](CommandReply answer) {
      Json envelope = {{"ok", answer.ok}, {"value", std::move(answer.value)}};
      // The replace error handler turns invalid UTF-8 in the answer into replacement characters
      // instead of throwing.
      std::string envelope_text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
      auto value = GObjectRef<JSCValue>::adopt(jsc_value_new_from_json(context.get(), envelope_text.c_str()));
      webkit_script_message_reply_return_value(held.get(), value.get());
      g_debug("answered %s", name.c_str());
    };
  };
  // An oversized message is refused before its text is read.
  if (auto refused = refuse_oversized_message(command_name_of(message), text ? std::strlen(text.get()) : 0)) {
    reply_with(command_name_of(message))(std::move(*refused));
    return TRUE;
  }
  // Missing JSON text is parsed as the literal null, which the bridge reports back as a malformed
  // message.
  auto parsed = read_page_message(text ? std::string_view(text.get()) : std::string_view("null"));
  const char* uri = webkit_web_view_get_uri(self->web_view());
  // With G_MESSAGES_DEBUG=Ostravane, GLib prints when each call came and when it was answered.
  std::string name;
  // The name only labels the debug lines and the answer; a message without a string cmd uses an
  // empty name.
  if (parsed && parsed->is_object() && parsed->contains("cmd") && (*parsed)["cmd"].is_string())
    name = (*parsed)["cmd"].get<std::string>();
  g_debug("page asks %s", name.c_str());
  if (!parsed) {
    reply_with(name)(CommandReply{false, Json(parsed.error())});
    return TRUE;
  }
  // TRUE tells WebKit a reply will follow, which the page host sends through the answer closure,
  // now or later.
  self->options_.setup->page->answer(*parsed, uri ? uri : "", *self, reply_with(name));
  return TRUE;
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      std::string address = uri ? uri : "";
      // Only a link click made by the user counts; a script-driven or non-link navigation is
      // kOther.
      const bool users_link_click = webkit_navigation_action_is_user_gesture(action) &&
                                    webkit_navigation_action_get_navigation_type(action) ==
                                        WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
      const NavigationCause cause = users_link_click ? NavigationCause::kUsersLinkClick : NavigationCause::kOther;
      NavigationVerdict verdict = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
                                      ? new_window_verdict(address, cause)
                                      : navigation_verdict(address, cause);
      // FALSE lets WebKit go ahead with its default, which allows the navigation.
      if (verdict == NavigationVerdict::kAllow) return FALSE;
      if (verdict == NavigationVerdict::kOpenInBrowser) self->open_in_browser(address);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // Subframes and subresources are not checked here and load as usual.
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      std::string address = uri ? uri : "";
      if (main_frame_document_allowed(address)) return FALSE;
      // The page's own generated files (blob: and data: addresses) are saved, not shown.
      if (address.rfind("blob:", 0) == 0 || address.rfind("data:", 0) == 0)
        webkit_policy_decision_download(decision);
      else
        webkit_policy_decision_ignore(decision);
      // Either way the document is not shown in the main frame.
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// TRUE tells WebKit the web context took the message; FALSE leaves it unhandled.
gboolean MainWindow::on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  return self->options_.web->answer_transfer_message(view, message) ? TRUE : FALSE;
}

void MainWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<MainWindow*>(data)->options_.setup->page->document_committed();
  // The start-up benchmark reads when the page's document and its scripts were in.
  if (event == WEBKIT_LOAD_FINISHED) g_debug("page loaded");
}

// Records each press for start_dragging and returns FALSE so the page still receives it.
gboolean MainWindow::on_page_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  self->last_press_ = {event->button, event->x_root, event->y_root, event->time};
  return FALSE;
}

gboolean MainWindow::on_edge_button_press(GtkWidget* edge, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  // Double and triple clicks and other buttons do not resize.
  if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return FALSE;
  int stored = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(edge), kEdgeKey));
  // A widget without a stored edge, or a maximised window, leaves the press to others.
  if (stored == 0 || self->is_maximized()) return FALSE;
  gtk_window_begin_resize_drag(self->window(), static_cast<GdkWindowEdge>(stored - 1), static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

void MainWindow::on_edge_realize(GtkWidget* edge, gpointer) {
  int stored = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(edge), kEdgeKey));
  GdkWindow* surface = gtk_widget_get_window(edge);
  if (stored == 0 || !surface) return;
  auto cursor = GObjectRef<GdkCursor>::adopt(
      gdk_cursor_new_from_name(gtk_widget_get_display(edge), edge_cursor(static_cast<GdkWindowEdge>(stored - 1))));
  if (cursor) gdk_window_set_cursor(surface, cursor.get());
}

void MainWindow::on_size_allocate(GtkWidget* widget, GdkRectangle* allocation, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  // Only real size changes become events; the -1 start values make the first allocation always
  // count. At scale 2, a 1366 by 768 window is reported as 2732 by 1536 device pixels.
  if (allocation->width == self->last_width_ && allocation->height == self->last_height_) return;
  self->last_width_ = allocation->width;
  self->last_height_ = allocation->height;
  int scale = gtk_widget_get_scale_factor(widget);
  self->emit(kWindowResizedEvent, {{"width", allocation->width * scale}, {"height", allocation->height * scale}});
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  // A maximised or full-screen window has no edges to drag.
  bool fixed = (event->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
  // Strips come back as soon as the window is neither maximised nor full-screen.
  for (auto& edge : self->edges_) gtk_widget_set_visible(edge.get(), !fixed);
  return FALSE;
}

// The flag is set before on_closed runs, so the callback fires at most once and later emits and
// closes do nothing.
void MainWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  if (self->destroyed_) return;
  self->destroyed_ = true;
  self->close_source_.cancel();
  if (self->options_.on_closed) self->options_.on_closed();
}

}  // namespace ov::platform
