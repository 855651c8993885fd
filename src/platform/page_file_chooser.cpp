#include "page_file_chooser.h"

#include <glib/gstdio.h>

#include <optional>
#include <string>
#include <vector>

#include "core/whole_file.h"

namespace ov::platform {

struct PageFileChooser::Open {
  GObjectRef<WebKitFileChooserRequest> request;
  GObjectRef<GtkFileChooserNative> dialog;
  SignalConnection response;
};

namespace {

// What the page's File object of this local file holds: its last path part as its name
// and its size. Files whose name or path is not UTF-8 are left without a path.
std::optional<PickedFile> picked_file(const char* filename) {
  GStatBuf info{};
  if (g_stat(filename, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  GCharPtr path(g_filename_to_utf8(filename, -1, nullptr, nullptr, nullptr));
  GCharPtr base(g_path_get_basename(filename));
  GCharPtr name(base ? g_filename_to_utf8(base.get(), -1, nullptr, nullptr, nullptr) : nullptr);
  if (!path || !name) return std::nullopt;
  return PickedFile{name.get(), static_cast<std::int64_t>(info.st_size), path.get()};
}

// Why a chosen file is no file for the page, when it is not a regular file: asked of its
// metadata alone, so a named pipe opens nothing.
std::optional<std::string> refusal_of(const char* filename) {
  GStatBuf info{};
  if (g_stat(filename, &info) != 0 || S_ISREG(info.st_mode)) return std::nullopt;
  GCharPtr shown(g_filename_display_name(filename));
  return not_a_regular_file_text(shown.get(), info.st_mode);
}

}  // namespace

PageFileChooser::PageFileChooser(WebKitWebView* view, PageHost& page) : view_(view), page_(page) {
  run_file_chooser_ = connect_signal(view, "run-file-chooser", on_run_file_chooser, this);
}

PageFileChooser::~PageFileChooser() {
  run_file_chooser_.disconnect();
  refusal_response_.disconnect();
  if (refusal_) gtk_widget_destroy(refusal_.get());
  if (!open_) return;
  auto open = std::move(open_);
  open->response.disconnect();
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(open->dialog.get()));
  webkit_file_chooser_request_cancel(open->request.get());
}

gboolean PageFileChooser::on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
  auto* self = static_cast<PageFileChooser*>(data);
  if (self->open_) {
    webkit_file_chooser_request_cancel(request);
    return TRUE;
  }
  const bool multiple = webkit_file_chooser_request_get_select_multiple(request);
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(self->view_));
  GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  auto dialog = GObjectRef<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
      multiple ? "Select Files" : "Select File", parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr));
  if (!dialog) {
    webkit_file_chooser_request_cancel(request);
    return TRUE;
  }
  if (parent) gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog.get()), TRUE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
  // The input's accept list (types and extensions), as the web view reads it.
  if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request))
    gtk_file_chooser_set_filter(chooser, filter);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (const gchar* const* selected = webkit_file_chooser_request_get_selected_files(request); selected && selected[0])
    gtk_file_chooser_select_filename(chooser, selected[0]);

  self->open_ = std::make_unique<Open>();
  self->open_->request = GObjectRef<WebKitFileChooserRequest>::retain(request);
  self->open_->dialog = std::move(dialog);
  self->open_->response = connect_signal(self->open_->dialog.get(), "response", on_response, self);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(self->open_->dialog.get()));
  return TRUE;
}

void PageFileChooser::on_response(GtkNativeDialog*, gint response, gpointer data) {
  static_cast<PageFileChooser*>(data)->answer(response);
}

void PageFileChooser::answer(gint response) {
  auto open = std::move(open_);
  if (!open) return;
  open->response.disconnect();
  WebKitFileChooserRequest* request = open->request.get();
  GSList* chosen = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(open->dialog.get()))
                                                   : nullptr;
  std::vector<const gchar*> filenames;
  std::vector<PickedFile> picks;
  std::optional<std::string> refused;
  for (GSList* item = chosen; item && !refused; item = item->next) {
    const auto* filename = static_cast<const gchar*>(item->data);
    refused = refusal_of(filename);
    filenames.push_back(filename);
    if (auto pick = picked_file(filename)) picks.push_back(std::move(*pick));
  }
  filenames.push_back(nullptr);
  if (refused) {
    // The page gets nothing, as after a cancel, and the user learns why, in the log too.
    page_.log("error", std::string("[File] ") + kRefusalTitle + ": " + *refused);
    hand_to_page({});
    webkit_file_chooser_request_cancel(request);
    g_slist_free_full(chosen, g_free);
    show_refusal(*refused);
    return;
  }
  // The paths go first, so the page holds them when its input changes. A cancelled
  // chooser clears what an earlier one left, so no later file takes an old path.
  hand_to_page(picks);
  if (chosen)
    webkit_file_chooser_request_select_files(request, filenames.data());
  else
    webkit_file_chooser_request_cancel(request);
  g_slist_free_full(chosen, g_free);
}

// Only the host's own page learns the paths, never whatever else the main frame might show.
void PageFileChooser::hand_to_page(const std::vector<PickedFile>& picks) {
  const char* uri = webkit_web_view_get_uri(view_);
  if (!uri || !is_own_origin(uri)) return;
  std::string script = page_.picked_files_script(picks);
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void PageFileChooser::show_refusal(const std::string& text) {
  refusal_response_.disconnect();
  if (refusal_) gtk_widget_destroy(refusal_.get());
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
  GtkWidget* notice =
      gtk_message_dialog_new(parent, flags, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", text.c_str());
  refusal_ = GObjectRef<GtkWidget>::retain(notice);
  gtk_window_set_title(GTK_WINDOW(notice), kRefusalTitle);
  refusal_response_ = connect_signal(notice, "response", on_refusal_closed, this);
  gtk_widget_show(notice);
}

void PageFileChooser::on_refusal_closed(GtkDialog*, gint, gpointer data) {
  auto* self = static_cast<PageFileChooser*>(data);
  self->refusal_response_.disconnect();
  auto notice = std::move(self->refusal_);
  if (notice) gtk_widget_destroy(notice.get());
}

}  // namespace ov::platform
