// Runs the real window and bridge of src/platform with a test page (probe_page.h) served
// through the real ostravane:// scheme, answers the page's "STEP:" requests, drives the
// native dialogs the page opens, and checks what the page reports.
//
//   ov_desktop_probe <work-folder> [<value to store>]
//
// The work folder holds the dialogs' folder; HOME and XDG_DATA_HOME are set by the
// caller (run_probe_test.sh), so the web view profile and Downloads live there too.
// Exit code 0 when every check passed.
#include <brotli/encode.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app_context.h"
#include "byte_transfers.h"
#include "byte_uploads.h"
#include "command_worker.h"
#include "desktop_services.h"
#include "main_window.h"
#include "probe_page.h"
#include "program_window.h"
#include "web_context.h"

namespace {

// Plain (unordered) JSON: the page's objects come back in any key order.
using Json = nlohmann::json;
using ov::platform::GCharPtr;
using ov::platform::MainWindow;

constexpr guint kProbeTimeoutMs = 80000;
constexpr guint kDialogPollMs = 50;

int failures = 0;

constexpr int kLargeReadBytes = 50 << 20;
// The large file's byte at index i; its last one is checked in the page.
int large_byte(std::size_t i) { return static_cast<int>((i * 2654435761u) >> 24) & 0xFF; }
const int kLargeReadLast = large_byte(kLargeReadBytes - 1);

void write_large_file(const std::string& path) {
  std::string bytes(kLargeReadBytes, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(large_byte(i));
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void check(bool ok, const std::string& what, const Json& seen = nullptr) {
  std::cout << (ok ? "ok    " : "FAIL  ") << what;
  if (!ok && !seen.is_null()) std::cout << "  (saw " << seen.dump() << ")";
  std::cout << "\n";
  if (!ok) ++failures;
}

std::string brotli(const std::string& plain) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(plain.size()) + 64);
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, plain.size(),
                        reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data());
  return std::string(reinterpret_cast<const char*>(out.data()), size);
}

bool file_exists(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0;
}

std::uint64_t file_size(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// The longest time the main loop went without running a 5 ms timer, since the last reset.
struct LoopWatch {
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  double longest_ms = 0;
  void reset() {
    last = std::chrono::steady_clock::now();
    longest_ms = 0;
  }
  static gboolean tick(gpointer data) {
    auto* watch = static_cast<LoopWatch*>(data);
    auto now = std::chrono::steady_clock::now();
    watch->longest_ms = std::max(watch->longest_ms, std::chrono::duration<double, std::milli>(now - watch->last).count());
    watch->last = now;
    return G_SOURCE_CONTINUE;
  }
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Json refusal_of(const Json& settled) { return settled.value("ok", true) ? Json(nullptr) : settled.value("value", Json()); }

// The program's own download rules, but a download the page names "short.json" is judged as
// though its response had declared one byte more than arrived: a download the web view
// ends as finished while short of its length, which no page of ours can make it do.
class ShortDownloadRules : public ov::DownloadRules {
 public:
  explicit ShortDownloadRules(ov::DownloadRules& program) : program_(program) {}
  ov::Result<std::string> choose_path(std::string_view suggested,
                                      const std::function<bool(const std::string&)>& taken) override {
    return program_.choose_path(suggested, taken);
  }
  std::string failure_text(std::string_view place, std::string_view why) const override {
    return program_.failure_text(place, why);
  }
  std::optional<std::string> finished_failure(const std::string& path, std::uint64_t received,
                                              std::optional<std::uint64_t> declared) const override {
    const bool short_one = path.ends_with("/short.json");
    return program_.finished_failure(path, received, short_one ? std::optional(received + 1) : declared);
  }
  std::string failed_text(const std::string& path, std::uint64_t expected,
                          const std::optional<std::string>& web_error) const override {
    return program_.failed_text(path, expected, web_error);
  }

 private:
  ov::DownloadRules& program_;
};

// What the probe does with each native dialog, in the order the page opens them.
struct DialogStep {
  std::string title;
  std::function<void(GtkWindow*)> act;
  // The folder its chooser shows before the step acts; empty: the dialogs' folder.
  std::string folder = {};
};

struct Probe {
  std::string work;
  std::string dialogs_dir;
  std::string stored;
  MainWindow* window = nullptr;
  ov::CommandContext* commands = nullptr;
  ov::ByteTransfers* transfers = nullptr;
  std::vector<DialogStep> dialog_steps;
  std::size_t next_dialog = 0;
  std::vector<GtkWindow*> handled;
  Json results;
  bool done = false;
  int downloads_finished = 0;
  std::string step_pending;
  LoopWatch loop;
};

void press(GtkWindow* dialog, int response) {
  GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
  if (button)
    gtk_button_clicked(GTK_BUTTON(button));
  else
    gtk_dialog_response(GTK_DIALOG(dialog), response);
}

// Changes the chooser's folder, then answers once the chooser shows it (the change is
// asynchronous, and an answer before it would name the file in the old folder).
void press_in_folder(GtkWindow* dialog, const std::string& folder, int response) {
  struct Pending {
    GtkWindow* dialog;
    std::string folder;
    int response;
  };
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.c_str());
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 20,
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<Pending*>(data);
        if (!gtk_widget_get_mapped(GTK_WIDGET(pending->dialog))) return G_SOURCE_REMOVE;
        GCharPtr shown(gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(pending->dialog)));
        if (!shown || pending->folder != shown.get()) return G_SOURCE_CONTINUE;
        press(pending->dialog, pending->response);
        return G_SOURCE_REMOVE;
      },
      new Pending{GTK_WINDOW(g_object_ref(dialog)), folder, response},
      [](gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        g_object_unref(pending->dialog);
        delete pending;
      });
}

void forget_handled(GtkWidget* dialog, gpointer data) {
  auto& handled = static_cast<Probe*>(data)->handled;
  handled.erase(std::remove(handled.begin(), handled.end(), GTK_WINDOW(dialog)), handled.end());
}

// Finds a dialog toplevel that the probe has not handled yet and hands it to its step.
gboolean poll_dialogs(gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  if (probe->done) return G_SOURCE_REMOVE;
  if (probe->next_dialog >= probe->dialog_steps.size()) return G_SOURCE_CONTINUE;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    auto* candidate = GTK_WINDOW(item->data);
    if (!GTK_IS_DIALOG(candidate) || !gtk_widget_get_mapped(GTK_WIDGET(candidate))) continue;
    bool seen = false;
    for (auto* old : probe->handled) seen = seen || old == candidate;
    if (seen) continue;
    const auto& step = probe->dialog_steps[probe->next_dialog];
    const char* title = gtk_window_get_title(candidate);
    bool is_message = GTK_IS_MESSAGE_DIALOG(candidate);
    if (step.title == "(question)" ? !is_message : (!title || step.title != title)) continue;
    if (GTK_IS_FILE_CHOOSER(candidate)) {
      // Wait until the chooser shows the folder it was asked to start in.
      GCharPtr folder(gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(candidate)));
      if (!folder || (step.folder.empty() ? probe->dialogs_dir : step.folder) != folder.get()) {
        if (step.title != "Select Board File (EMN)") break;
      }
      // Every save dialog here starts with a name; on a busy machine the entry may be
      // filled a moment after the dialog maps.
      if (gtk_file_chooser_get_action(GTK_FILE_CHOOSER(candidate)) == GTK_FILE_CHOOSER_ACTION_SAVE) {
        GCharPtr name(gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(candidate)));
        if (!name || !*name.get()) break;
      }
    }
    probe->handled.push_back(candidate);
    // A destroyed dialog's address can come back for the next one: forget it once gone.
    g_signal_connect(candidate, "destroy", G_CALLBACK(forget_handled), probe);
    ++probe->next_dialog;
    step.act(candidate);
    break;
  }
  g_list_free(toplevels);
  return G_SOURCE_CONTINUE;
}

void check_results(Probe& probe) {
  const Json& r = probe.results;
  if (r.contains("crashed")) {
    check(false, "the probe page ran to its end", r["crashed"]);
    return;
  }
  check(r["globals"] == Json::array({"object", "function", "object", "main"}),
        "the host's three globals are injected with the label main", r["globals"]);
  check(r["exists"] == Json({{"ok", true}, {"value", true}}), "a program command is answered through the bridge",
        r["exists"]);
  check(refusal_of(r["unknown"]) == "Command no_such_command not found", "an unknown command rejects", r["unknown"]);
  if (!probe.dialogs_dir.empty()) {
    const Json transfer = {{"byteLength", 4}, {"bytes", {0, 255, 10, 13}}, {"status", 200},
                           {"type", "application/octet-stream"}, {"again", 404}, {"own", true}};
    check(r["binaryRead"] == Json({{"ok", true}, {"value", transfer}}),
          "file bytes reach the page by one fetch of the own scheme, and only once", r["binaryRead"]);
    check(r["guessedTransfer"] == 404, "a guessed transfer address serves nothing", r["guessedTransfer"]);
    check(r["quickRoad"] == "function", "the web process extension offers its transfer road to the own page",
          r["quickRoad"]);
    const std::string gone = "This transfer is unknown, used or lapsed.";
    check(r["quickRead"] == Json({{"bytes", {0, 255, 10, 13}}, {"again", gone}, {"fetched", 404}, {"guessed", gone}}),
          "the extension's road hands a transfer over once, and never a used or guessed one", r["quickRead"]);
    check(refusal_of(r["missingRead"]) == "No such file or directory (os error 2)",
          "a missing file rejects with the read's own text", r["missingRead"]);
    check(r["giveRoad"] == "function", "the web process extension offers its upload road to the own page", r["giveRoad"]);
    const std::string upload_gone =
        "invalid args `data` for command `fs_write_binary_file`: invalid value: This upload is unknown, used or lapsed.";
    const Json uploads = r["uploads"];
    check(uploads.value("written", "") == "written" && read_file(probe.dialogs_dir + "/uploaded.bin") == std::string("\0\xFF\n\r", 4),
          "pieces handed over as an upload are written by the command that names them, in order", uploads);
    check(uploads.value("again", "") == upload_gone && !file_exists(probe.dialogs_dir + "/again.bin"),
          "an upload serves one command only", uploads);
    check(uploads.value("guessed", "") == upload_gone && !file_exists(probe.dialogs_dir + "/guessed.bin"),
          "a guessed upload token writes nothing", uploads);
    check(uploads.value("text", "") == "written" && read_file(probe.dialogs_dir + "/uploaded.txt") == "\xE6\x9D\xBF \xE2\x9C\x93",
          "a text file's contents arrive as an upload of their UTF-8 bytes", uploads);
    check(uploads.value("notBytes", "") == "Only ArrayBuffers and typed arrays can be handed to the host.",
          "the road takes only bytes", uploads);
    check(uploads.value("oversized", "").rfind("The message of `fs_path_exists` holds 17.0 MB of arguments; a message carries at most 16 MB", 0) == 0,
          "a message over the bound is refused with its size", uploads);
    if (r.contains("largeUpload")) {
      const Json& large = r["largeUpload"];
      check(large.value("written", "") == "written" && file_size(probe.dialogs_dir + "/large-upload.bin") == (50u << 20),
            "a 50 MB upload is written whole", large);
      std::cout << "note  50 MB upload, page to file: hand-over " << large.value("handOver", -1) << " ms, write "
                << large.value("write", -1) << " ms; the host's loop was held at most " << large.value("longestHostGap", -1.0)
                << " ms at once\n";
    }
    bool large_whole = r["largeReads"].is_array() && !r["largeReads"].empty();
    for (const auto& round : r["largeReads"]) {
      large_whole = large_whole && round.value("byteLength", 0) == kLargeReadBytes && round.value("last", -1) == kLargeReadLast;
      std::cout << "note  50 MB fs_read_binary_file (" << round.value("road", "") << "), command call to byte array in the page: " << round.value("ms", -1)
                << " ms " << round.dump() << "\n";
    }
    check(large_whole, "a 50 MB file arrives whole", r["largeReads"]);
    std::cout << "note  the same read answered as base64 text: " << r["base64Read"].dump() << "\n";
  }
  check(refusal_of(r["badArgs"]).is_string() &&
            refusal_of(r["badArgs"]).get<std::string>().find("invalid args `path`") == 0,
        "a missing argument rejects with the bridge's text", r["badArgs"]);
  check(refusal_of(r["maximize"]) == "Command plugin:window|maximize not allowed by ACL",
        "a built-in command without a grant is refused", r["maximize"]);
  check(r["isMaximized"] == Json({{"ok", true}, {"value", false}}), "is_maximized answers a boolean",
        r["isMaximized"]);
  check(refusal_of(r["caseDiffers"]) == "Command plugin:window|Minimize not allowed by ACL",
        "a name differing in letter case is refused", r["caseDiffers"]);
  check(refusal_of(r["notAvailable"]).is_string() &&
            refusal_of(r["notAvailable"]).get<std::string>().find("not available") != std::string::npos,
        "a granted command the host does not offer answers a clear refusal", r["notAvailable"]);
  Json refused = {{"ok", false}, {"value", "Command fs_path_exists not allowed by ACL"}};
  check(r["noKey"] == Json({{"ok", true}, {"value", refused}}), "a call without the key is refused", r["noKey"]);
  check(r["wrongKey"] == Json({{"ok", true}, {"value", refused}}), "a call with a guessed key is refused",
        r["wrongKey"]);
  check(r["foreign"] == Json({{"ok", true}, {"value", refused}}), "a call from a frame of another origin is refused",
        r["foreign"]);
  check(r["child"] == Json::array({"undefined", "undefined", "undefined"}),
        "a subframe of the own origin gets no bridge globals", r["child"]);
  check(r["resized"].is_object() && r["resized"].value("width", 0) == 1200 && r["resized"].value("height", 0) == 700,
        "window-resized reaches the page's listener with the new size", r["resized"]);
  check(r["stillHere"].is_string() && r["stillHere"].get<std::string>().rfind("ostravane://localhost/", 0) == 0,
        "the page stays on the host's origin", r["stillHere"]);
  if (!probe.stored.empty()) {
    // First run: nothing stored yet; the second run (same profile) must see the value.
    std::cout << "note  stored value before this run: " << r["storageBefore"].dump() << "\n";
  }
  if (!probe.dialogs_dir.empty()) {
    check(r["pngSave"] == Json({{"ok", true}, {"value", probe.dialogs_dir + "/typed.png"}}),
          "a typed save name without extension gets the default extension", r["pngSave"]);
    check(r["emnCancel"] == Json({{"ok", true}, {"value", nullptr}}), "a cancelled open dialog answers null",
          r["emnCancel"]);
    check(r["overwriteDeclined"] == Json({{"ok", true}, {"value", nullptr}}),
          "declining to replace the completed name returns to the dialog", r["overwriteDeclined"]);
    check(r["exactDeclined"] == Json({{"ok", true}, {"value", nullptr}}),
          "declining to replace a name typed in full returns to the dialog", r["exactDeclined"]);
    check(r["foreignFolderDeclined"] == Json({{"ok", true}, {"value", nullptr}}),
          "declining to replace a file in a folder not named in UTF-8 returns to the dialog in that folder",
          r["foreignFolderDeclined"]);
    check(probe.next_dialog == probe.dialog_steps.size(), "every expected dialog appeared",
          Json(probe.next_dialog));
  }
}

void on_title(GObject* view, GParamSpec*, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  const char* raw = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
  std::string title = raw ? raw : "";
  if (title == "STEP:resize") {
    gtk_window_resize(probe->window->window(), 1200, 700);
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "window.__probeContinue()", -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  } else if (title == "STEP:base64" || title == "STEP:transfers") {
    probe->commands->transfers = title == "STEP:base64" ? nullptr : probe->transfers;
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "window.__probeContinue()", -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  } else if (title == "STEP:watch" || title == "STEP:watched") {
    std::string answer = "window.__probeContinue()";
    if (title == "STEP:watch")
      probe->loop.reset();
    else
      answer = "window.__probeContinue(" + std::to_string(probe->loop.longest_ms) + ")";
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), answer.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  } else if (title == "STEP:download") {
    probe->step_pending = "download";
    if (probe->downloads_finished > 0)
      webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "window.__probeContinue()", -1, nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
  } else if (title == "DONE") {
    // Titles are cut short, so the report is fetched from the page itself.
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(view), "window.__probeReport", -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer owner) {
          auto* reporter = static_cast<Probe*>(owner);
          auto value = ov::platform::GObjectRef<JSCValue>::adopt(
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
          GCharPtr text(value && jsc_value_is_string(value.get()) ? jsc_value_to_string(value.get()) : nullptr);
          reporter->results = text ? Json::parse(text.get(), nullptr, false) : Json();
          if (!reporter->results.is_object()) reporter->results = {{"crashed", "unreadable report"}};
          reporter->done = true;
          gtk_window_close(reporter->window->window());
        },
        probe);
  }
}

void on_download_finished(WebKitDownload*, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  ++probe->downloads_finished;
  if (probe->step_pending == "download")
    webkit_web_view_evaluate_javascript(probe->window->web_view(), "window.__probeContinue()", -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), data);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: ov_desktop_probe <work-folder> [<value to store>]\n";
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "no display\n";
    return 2;
  }
  Probe probe;
  probe.work = argv[1];
  probe.stored = argc > 2 ? argv[2] : "";
  probe.dialogs_dir = probe.work + "/dialogs";
  g_mkdir_with_parents(probe.dialogs_dir.c_str(), 0700);
  std::ofstream(probe.dialogs_dir + "/exists.png") << "old";
  // A folder named in Latin-1 bytes, as older systems and archives leave them: not UTF-8.
  const std::string foreign = probe.work + "/Pl\xe4ne";
  g_mkdir_with_parents(foreign.c_str(), 0700);
  std::ofstream(foreign + "/exists.png") << "old";
  const std::string downloads = std::string(g_get_home_dir()) + "/Downloads";
  g_mkdir_with_parents(downloads.c_str(), 0700);
  std::ofstream(downloads + "/probe.json") << "taken";

  const std::string dir = probe.dialogs_dir;
  probe.dialog_steps = {
      {"Save Preview Image",
       [dir](GtkWindow* dialog) {
         auto* chooser = GTK_FILE_CHOOSER(dialog);
         GCharPtr name(gtk_file_chooser_get_current_name(chooser));
         check(name && std::string(name.get()) == "shot.png", "the save dialog presets the completed name",
               Json(name ? name.get() : ""));
         GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
         GtkFileFilterInfo info{};
         info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
         info.display_name = "BOARD.Png";
         check(filter && gtk_file_filter_filter(filter, &info), "the dialog's filter matches the extension in any case");
         gtk_file_chooser_set_current_name(chooser, "typed");
         press(dialog, GTK_RESPONSE_ACCEPT);
       }},
      {"Select Board File (EMN)", [](GtkWindow* dialog) { press(dialog, GTK_RESPONSE_CANCEL); }},
      {"Save Preview Image",
       [](GtkWindow* dialog) {
         gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), "exists");
         press(dialog, GTK_RESPONSE_ACCEPT);
       }},
      {"(question)", [](GtkWindow* dialog) { gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL); }},
      {"Save Preview Image",
       [](GtkWindow* dialog) {
         GCharPtr name(gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog)));
         check(name && std::string(name.get()) == "exists", "the dialog comes back with the name as typed",
               Json(name ? name.get() : ""));
         press(dialog, GTK_RESPONSE_CANCEL);
       }},
      {"Save Preview Image",
       [](GtkWindow* dialog) {
         gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), "exists.png");
         press(dialog, GTK_RESPONSE_ACCEPT);
       }},
      {"(question)",
       [](GtkWindow* dialog) {
         char* raw_text = nullptr;
         g_object_get(dialog, "text", &raw_text, nullptr);
         GCharPtr text(raw_text);
         check(text && std::string(text.get()).find("“exists.png”") != std::string::npos,
               "an existing file typed in full is asked about", Json(text ? text.get() : ""));
         gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
       }},
      {"Save Preview Image",
       [foreign](GtkWindow* dialog) {
         gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), "exists.png");
         press_in_folder(dialog, foreign, GTK_RESPONSE_ACCEPT);
       }},
      {"(question)",
       [foreign](GtkWindow* dialog) {
         char* raw_text = nullptr;
         char* raw_secondary = nullptr;
         g_object_get(dialog, "text", &raw_text, "secondary-text", &raw_secondary, nullptr);
         GCharPtr text(raw_text), secondary(raw_secondary);
         GCharPtr shown(g_filename_display_basename(foreign.c_str()));
         const bool readable = text && secondary && g_utf8_validate(text.get(), -1, nullptr) &&
                               g_utf8_validate(secondary.get(), -1, nullptr);
         check(readable && std::string(text.get()).find("“exists.png”") != std::string::npos &&
                   std::string(secondary.get()).find(std::string("“") + shown.get() + "”") != std::string::npos,
               "the question about a file in a folder named in other bytes than UTF-8 is text, the folder shown as "
               "GLib shows it",
               Json::array({readable ? text.get() : "(not UTF-8)", readable ? secondary.get() : "(not UTF-8)"}));
         gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
       }},
      {"Save Preview Image", [](GtkWindow* dialog) { press(dialog, GTK_RESPONSE_CANCEL); }, foreign},
      {"Save Preview Image",
       [](GtkWindow* dialog) {
         GCharPtr name(gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog)));
         check(name && std::string(name.get()) == "exists.png", "the dialog comes back with the full name as typed",
               Json(name ? name.get() : ""));
         press(dialog, GTK_RESPONSE_CANCEL);
       }},
  };

  std::string index = kProbeIndexPage, child = kProbeChildPage;
  std::string index_packed = brotli(index), child_packed = brotli(child);
  std::vector<ov::AssetEntry> entries = {
      {"/child.html", reinterpret_cast<const unsigned char*>(child_packed.data()), child_packed.size()},
      {"/index.html", reinterpret_cast<const unsigned char*>(index_packed.data()), index_packed.size()},
  };
  ov::AssetTable assets{entries};
  auto app = ov::build_app_context(assets);
  if (!app) {
    std::cerr << app.error() << "\n";
    return 2;
  }
  ov::platform::DesktopServices services;
  ov::ByteTransfers transfers;
  ov::ByteUploads uploads;
  ov::CommandContext commands{services};
  commands.transfers = &transfers;
  commands.uploads = &uploads;
  probe.commands = &commands;
  probe.transfers = &transfers;
  // As in the program: the long commands (the binary read among them) run on the worker.
  ov::CommandWorker worker(services);
  commands.worker = &worker;
  ov::ProgramWindow program(*app, commands);
  const ov::WindowSetup setup = program.setup();
  ShortDownloadRules download_rules(program);
  auto web = ov::platform::WebContext::create(setup.identifier, program, download_rules);
  if (!web) {
    std::cerr << web.error() << "\n";
    return 2;
  }
  g_signal_connect((*web)->get(), "download-started", G_CALLBACK(on_download_started), &probe);

  const std::string large_path = probe.work + "/large.bin";
  write_large_file(large_path);
  // One read of each road checks it; OV_PROBE_ROUNDS=3 gives the figures medians.
  const char* rounds = std::getenv("OV_PROBE_ROUNDS");
  Json params = {{"dialogs", probe.dialogs_dir}, {"large", large_path}, {"rounds", rounds ? std::max(1, std::atoi(rounds)) : 1}};
  if (!probe.stored.empty()) params["store"] = probe.stored;
  GCharPtr fragment(g_uri_escape_string(params.dump().c_str(), nullptr, FALSE));
  bool closed = false;
  MainWindow::Options options;
  options.setup = &setup;
  options.web = web->get();
  options.address = std::string(ov::kStartAddress) + "#" + fragment.get();
  options.on_closed = [&closed] {
    closed = true;
    gtk_main_quit();
  };
  auto window = MainWindow::create(std::move(options));
  if (!window) {
    std::cerr << window.error() << "\n";
    return 2;
  }
  probe.window = window->get();
  GtkWindow* gtk_window = probe.window->window();
  int width = 0, height = 0;
  gtk_window_get_default_size(gtk_window, &width, &height);
  check(width == 1366 && height == 768, "the window opens at 1366 x 768", Json::array({width, height}));
  check(!gtk_window_get_decorated(gtk_window), "the window has no decorations");
  check(std::string(gtk_window_get_title(gtk_window)) == "Ostravane", "the window's title is Ostravane");
  check(std::string(gtk_window_get_role(gtk_window)) == "main", "the window is labelled main");
  check(gtk_window_get_icon_list(gtk_window) != nullptr, "the window has the program's icon");
  g_list_free(gtk_window_get_icon_list(gtk_window));

  g_signal_connect(probe.window->web_view(), "notify::title", G_CALLBACK(on_title), &probe);
  webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(probe.window->web_view()), TRUE);
  g_timeout_add(kDialogPollMs, poll_dialogs, &probe);
  g_timeout_add(5, LoopWatch::tick, &probe.loop);
  bool timed_out = false;
  g_timeout_add(kProbeTimeoutMs, [](gpointer flag) -> gboolean {
    *static_cast<bool*>(flag) = true;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }, &timed_out);
  gtk_main();

  check(!timed_out, "the probe page finished in time");
  check(closed, "closing the window ends the loop");
  if (probe.done) check_results(probe);
  check(probe.downloads_finished > 0 && read_file(downloads + "/probe (1).json") == "{\"probe\":true}" &&
            read_file(downloads + "/probe.json") == "taken",
        "a download lands in Downloads under a free name");
  if (probe.done)
    check(probe.results["downloadDestinations"] ==
              Json::array({Json{{"suggestedName", "probe.json"}, {"path", downloads + "/probe (1).json"}}}),
          "the page hears where its download went, under the free name", probe.results["downloadDestinations"]);
  if (probe.done)
    check(probe.results["downloadEnds"] == Json::array({Json{{"suggestedName", "probe.json"},
                                                             {"path", downloads + "/probe (1).json"},
                                                             {"failure", nullptr}}}),
          "the page hears that its download is whole on disk", probe.results["downloadEnds"]);
  if (probe.done)
    check(probe.results["shortDownloadEnds"] ==
              Json::array({Json{{"suggestedName", "short.json"},
                                {"path", downloads + "/short.json"},
                                {"failure", "The file could not be written to " + downloads +
                                                "/short.json: it holds 14 of the 15 bytes"}}}),
          "a download that finished short of its length is heard as failed", probe.results["shortDownloadEnds"]);
  check(!file_exists(downloads + "/short.json"), "the download that finished short leaves no file behind");
  const std::string profile = ov::platform::web_profile_dir(app->configuration.identifier);
  check(file_exists(profile), "the web view profile folder exists", Json(profile));
  if (!probe.stored.empty() && probe.done) std::cout << "storage-before=" << probe.results["storageBefore"].dump() << "\n";
  window->reset();
  web->reset();
  std::cout << (failures == 0 ? "all desktop probe checks passed\n" : "desktop probe checks failed\n");
  return failures == 0 ? 0 : 1;
}
