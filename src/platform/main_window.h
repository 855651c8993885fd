// The one window, "main": frameless, resizable from its edges, holding the web view that
// shows the host's own pages and answers their bridge messages.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "gobject_owner.h"
#include "host/window_host.h"
#include "page_file_chooser.h"
#include "web_context.h"

namespace ov::platform {

inline constexpr int kMainWindowWidth = 1366;
inline constexpr int kMainWindowHeight = 768;
inline constexpr int kMainWindowMinWidth = 1024;
inline constexpr int kMainWindowMinHeight = 640;
// Width of the invisible strips along the edges that resize the frameless window.
inline constexpr int kResizeEdge = 5;
inline constexpr int kResizeCorner = 12;

class MainWindow final : public WindowOperations {
 public:
  struct Options {
    // Its names, icon, host services and the program's side of its page (host/window_host.h).
    const WindowSetup* setup = nullptr;
    WebContext* web = nullptr;
    std::string address{kStartAddress};
    // Runs once when the window is gone (closed by the page, the user or the system).
    std::function<void()> on_closed;
  };

  static Result<std::unique_ptr<MainWindow>> create(Options options);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow() override;

  GtkWindow* window() const { return GTK_WINDOW(window_.get()); }
  WebKitWebView* web_view() const { return WEBKIT_WEB_VIEW(web_view_.get()); }

  // Hands an event to the page's listeners, when it has any for it.
  void emit(std::string_view event, const Json& payload);

  void minimize() override;
  void toggle_maximize() override;
  void close() override;
  void start_dragging() override;
  bool is_maximized() override;

 private:
  explicit MainWindow(Options options) : options_(std::move(options)) {}
  Status<> build();
  void add_resize_edge(GtkOverlay* overlay, GdkWindowEdge edge);
  void open_in_browser(const std::string& address);

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  static gboolean on_page_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_edge_button_press(GtkWidget* edge, GdkEventButton* event, gpointer self);
  static void on_edge_realize(GtkWidget* edge, gpointer self);
  static void on_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  struct Press {
    guint button = GDK_BUTTON_PRIMARY;
    gdouble x_root = 0, y_root = 0;
    guint32 time = GDK_CURRENT_TIME;
  };

  Options options_;
  Press last_press_;
  int last_width_ = -1, last_height_ = -1;
  bool destroyed_ = false;

  // Objects first, connections after: connections go first and find their objects alive.
  GObjectRef<WebKitUserContentManager> content_;
  GObjectRef<GtkWidget> window_;
  GObjectRef<GtkWidget> web_view_;
  std::vector<GObjectRef<GtkWidget>> edges_;
  std::unique_ptr<PageFileChooser> file_chooser_;
  std::vector<SignalConnection> connections_;
  SourceOwner close_source_;
};

}  // namespace ov::platform
