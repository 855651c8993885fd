// The chooser behind the page's <input type=file>: GTK's file chooser, shown for the web
// view's request. The page learns the full local path of each file the user picked,
// which the web view alone never tells it. Only regular files reach the page: a named
// pipe, a device, a socket or a folder would hold the page's reading of it (or fail
// without a word), so the pick is refused with a notice naming the file.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

#include "gobject_owner.h"
#include "host/window_host.h"

namespace ov::platform {

class PageFileChooser {
 public:
  // The title of the notice that refuses a pick.
  static constexpr const char* kRefusalTitle = "Not a file to open";

  // `page` (which writes the picked paths into the page and the log) must outlive it.
  PageFileChooser(WebKitWebView* view, PageHost& page);
  PageFileChooser(const PageFileChooser&) = delete;
  PageFileChooser& operator=(const PageFileChooser&) = delete;
  // An open chooser is closed and its request cancelled.
  ~PageFileChooser();

 private:
  struct Open;
  static gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self);
  static void on_response(GtkNativeDialog* dialog, gint response, gpointer self);
  static void on_refusal_closed(GtkDialog* dialog, gint response, gpointer self);
  void answer(gint response);
  void hand_to_page(const std::vector<PickedFile>& picks);
  void show_refusal(const std::string& text);

  WebKitWebView* view_;
  PageHost& page_;
  std::unique_ptr<Open> open_;
  GObjectRef<GtkWidget> refusal_;
  SignalConnection refusal_response_;
  SignalConnection run_file_chooser_;
};

}  // namespace ov::platform
