#define G_LOG_DOMAIN "Ostravane"
#include "desktop_services.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include "host/dialog_patterns.h"
#include "gobject_owner.h"
#include "core/text.h"
#include "core/utf8.h"

namespace ov::platform {
namespace {

bool path_exists(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0;
}

// File names are bytes; the page gets text. Names that are not UTF-8 are shown with
// replacement characters, as GLib displays them.
std::string path_text(const char* filename) {
  if (is_valid_utf8(filename)) return filename;
  GCharPtr display(g_filename_display_name(filename));
  return display.get();
}

std::string filter_label(const DialogRequest& request) {
  std::string label = request.filter_name + " (";
  for (std::size_t i = 0; i < request.extensions.size(); ++i) label += (i ? ", *." : "*.") + request.extensions[i];
  return label + ")";
}

// The question is asked here, for the very path the dialog answers: GTK's chooser checks
// the name in its entry before it answers and reads the entry again afterwards, so its own
// question can be about another file than the one returned. The path is the chooser's
// bytes; the question shows its names as GLib displays file names, so a folder named in
// other bytes than UTF-8 reaches the labels as text.
bool confirm_replace(const std::string& path) {
  GCharPtr base(g_filename_display_basename(path.c_str()));
  GCharPtr folder(g_path_get_dirname(path.c_str()));
  GCharPtr folder_name(g_filename_display_basename(folder.get()));
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                             "A file named “%s” already exists. Do you want to replace it?",
                                             base.get());
  auto owner = GObjectRef<GtkWidget>::retain(dialog);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                           "The file already exists in “%s”. Replacing it will overwrite its contents.",
                                           folder_name.get());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response == GTK_RESPONSE_ACCEPT;
}

gboolean refuse_inline_completion(GtkEntryCompletion*, gchar*, gpointer) { return TRUE; }

// The chooser's name entry completes a name inline to a file of the folder on its own
// timing, also after the name was set or Save pressed: "exists" became "exists.png"
// and that file was answered. The name stays as typed; the list of matches still shows.
void keep_names_as_typed(GtkWidget* widget, gpointer = nullptr) {
  if (GTK_IS_ENTRY(widget)) {
    if (GtkEntryCompletion* completion = gtk_entry_get_completion(GTK_ENTRY(widget)))
      g_signal_connect(completion, "insert-prefix", G_CALLBACK(refuse_inline_completion), nullptr);
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), keep_names_as_typed, nullptr);
}

// GTK's own chooser window behind a native chooser (none when a desktop portal shows it):
// the file chooser toplevel that was not there before the native chooser was made.
GtkWindow* new_chooser_window(GList* before) {
  GtkWindow* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item && !found; item = item->next) {
    if (GTK_IS_FILE_CHOOSER(item->data) && !g_list_find(before, item->data)) found = GTK_WINDOW(item->data);
  }
  g_list_free(toplevels);
  return found;
}

// A button activated from the keyboard (Return in the chooser's entry activates the default
// button) shows itself pressed and clicks only when the key is released or 250 ms have passed.
// The chooser's accept button is activated twice for one Return (once by the entry, once more
// after the typed file was looked up), and the second time no key is down, so the answer
// waited half a second. The release is sent at once: the button clicks as it would on a key
// release, and a mouse click is not affected.
gboolean finish_keyboard_activation(gpointer data) {
  auto* button = static_cast<GtkWidget*>(data);
  GdkWindow* surface = gtk_widget_get_realized(button) ? gtk_widget_get_window(button) : nullptr;
  if (surface && gtk_widget_get_mapped(button)) {
    GdkEvent* release = gdk_event_new(GDK_KEY_RELEASE);
    release->key.window = GDK_WINDOW(g_object_ref(surface));
    release->key.send_event = TRUE;
    release->key.time = GDK_CURRENT_TIME;
    release->key.keyval = GDK_KEY_Return;
    gtk_widget_event(button, release);
    gdk_event_free(release);
  }
  return G_SOURCE_REMOVE;
}

void on_accept_activated(GtkWidget* button, gpointer) {
  g_idle_add_full(G_PRIORITY_DEFAULT, finish_keyboard_activation, g_object_ref(button), g_object_unref);
}

void click_accept_at_once(GtkWindow* chooser_window) {
  if (!GTK_IS_DIALOG(chooser_window)) return;
  GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser_window), GTK_RESPONSE_ACCEPT);
  if (GTK_IS_BUTTON(accept)) g_signal_connect(accept, "activate", G_CALLBACK(on_accept_activated), nullptr);
}

struct ChooserAnswer {
  bool accepted = false;
  std::string path;
};

ChooserAnswer run_chooser(const DialogRequest& request, const std::optional<std::string>& folder,
                          const std::optional<std::string>& name) {
  const bool save = request.kind == DialogRequest::Kind::kSave;
  GList* before = gtk_window_list_toplevels();
  auto chooser = GObjectRef<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
      request.title.c_str(), nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
      nullptr));
  GtkWindow* own_window = chooser ? new_chooser_window(before) : nullptr;
  g_list_free(before);
  if (!chooser) return {};
  if (save && own_window) keep_names_as_typed(GTK_WIDGET(own_window));
  if (own_window) click_accept_at_once(own_window);
  GtkFileChooser* as_chooser = GTK_FILE_CHOOSER(chooser.get());
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, filter_label(request).c_str());
  for (const auto& extension : request.extensions)
    gtk_file_filter_add_pattern(filter, case_insensitive_glob(extension).c_str());
  gtk_file_chooser_add_filter(as_chooser, filter);  // takes the floating reference
  gtk_file_chooser_set_filter(as_chooser, filter);
  gtk_file_chooser_set_local_only(as_chooser, TRUE);
  // A folder the chooser cannot resolve is ignored: it opens where it would anyway.
  if (folder) gtk_file_chooser_set_current_folder(as_chooser, folder->c_str());
  if (save && name) gtk_file_chooser_set_current_name(as_chooser, name->c_str());
  gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser.get()));
  g_debug("file dialog answered");
  if (response != GTK_RESPONSE_ACCEPT) return {};
  GCharPtr filename(gtk_file_chooser_get_filename(as_chooser));
  if (!filename) return {};
  return {true, filename.get()};
}

}  // namespace

std::optional<std::string> DesktopServices::pick_file(const DialogRequest& request) {
  std::optional<std::string> folder = request.start_folder;
  std::optional<std::string> name = request.preset_name;
  const std::string default_extension = request.extensions.empty() ? "" : request.extensions.front();
  for (;;) {
    ChooserAnswer answer = run_chooser(request, folder, name);
    g_debug("file dialog closed");
    if (!answer.accepted) return std::nullopt;
    if (request.kind == DialogRequest::Kind::kOpen) return path_text(answer.path.c_str());
    std::string completed = with_default_extension(answer.path, default_extension);
    if (!path_exists(completed) || confirm_replace(completed)) return path_text(completed.c_str());
    // Declined: back to the chooser where the user was, with the name as typed.
    GCharPtr typed_folder(g_path_get_dirname(answer.path.c_str()));
    GCharPtr typed_name(g_path_get_basename(answer.path.c_str()));
    folder = typed_folder.get();
    name = typed_name.get();
  }
}

Status<> DesktopServices::open_with_default_handler(const std::string& target) {
  std::string uri;
  std::string_view text = trim(target);
  if (text.substr(0, 7) == "http://" || text.substr(0, 8) == "https://") {
    uri = std::string(text);
  } else {
    GCharPtr absolute(g_canonicalize_filename(std::string(text).c_str(), nullptr));
    GError* raw_error = nullptr;
    GCharPtr file_uri(g_filename_to_uri(absolute.get(), nullptr, &raw_error));
    GErrorPtr error(raw_error);
    if (!file_uri) return fail(error ? error->message : "Unable to open path");
    uri = file_uri.get();
  }
  GError* raw_error = nullptr;
  gboolean launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw_error);
  GErrorPtr error(raw_error);
  if (!launched) return fail(error ? error->message : "No application is registered to open " + uri);
  return kDone;
}

std::optional<std::string> DesktopServices::user_downloads_dir() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!folder || !*folder) return std::nullopt;
  return path_text(folder);
}

void DesktopServices::post_to_main_loop(std::function<void()> task) {
  using Task = std::function<void()>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Task(std::move(task)), [](gpointer data) { delete static_cast<Task*>(data); });
}

}  // namespace ov::platform
