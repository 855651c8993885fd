// The web view's surroundings: a persistent profile folder, the host's own URI scheme
// serving the embedded interface files and the commands' one-time byte transfers (the
// road of pages without the web process extension), the extension itself (the main road
// of those transfers, and the only road of the page's uploads, both answered by
// answer_transfer_message), and downloads into the Downloads folder.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/result.h"
#include "gobject_owner.h"
#include "host/window_host.h"

namespace ov::platform {

// The user's data folder ($XDG_DATA_HOME, else ~/.local/share) joined with the identifier.
std::string web_profile_dir(std::string_view identifier);

class WebContext {
 public:
  // `files` and `downloads` must outlive the context.
  static Result<std::unique_ptr<WebContext>> create(std::string_view identifier, PageFiles& files,
                                                    DownloadRules& downloads);
  WebContext(const WebContext&) = delete;
  WebContext& operator=(const WebContext&) = delete;
  ~WebContext();

  WebKitWebContext* get() const { return context_.get(); }
  const std::string& profile_dir() const { return profile_dir_; }
  // Answers the web process extension's messages for `view`'s page: a claim of a transfer
  // (its bytes in a sealed memory file, or the reason there are none) and the page's bytes
  // handed over (held under a token, or refused). False for other messages.
  bool answer_transfer_message(WebKitWebView* view, WebKitUserMessage* message);
  // `on_destination` hears, for each download `view` starts, the name the page suggested and
  // the path chosen for it. One listener per view; `forget_download_destinations` ends it.
  using DownloadDestination = std::function<void(const std::string& suggested, const std::string& path)>;
  void watch_download_destinations(WebKitWebView* view, DownloadDestination on_destination);
  // `on_end` hears, once for each download `view` starts, how it ended: with an empty
  // `failure` once its file is whole on disk (as long as the bytes it received), else why
  // it was not written (the path is empty when no file was chosen). The same listener's
  // lifetime as the destinations'.
  using DownloadEnd = std::function<void(const std::string& suggested, const std::string& path,
                                         const std::string& failure)>;
  void watch_download_ends(WebKitWebView* view, DownloadEnd on_end);
  void forget_download_destinations(WebKitWebView* view);

 private:
  struct Download;
  WebContext(PageFiles& files, DownloadRules& downloads);
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer self);
  static void on_download_ended(WebKitDownload* download, gpointer self);
  static void on_download_failed(WebKitDownload* download, GError* error, gpointer self);
  static void on_destination_created(WebKitDownload* download, const gchar* uri, gpointer self);
  // Removes the file the download created, when it is still that file.
  static void remove_written_file(const Download& entry);
  // Tells the view's listener how the download ended, once.
  void report_end(WebKitDownload* download, const std::string& failure);
  void forget(WebKitDownload* download);

  PageFiles& files_;
  DownloadRules& downloads_rules_;
  bool answer_take(WebKitWebView* view, WebKitUserMessage* message);
  bool answer_give(WebKitWebView* view, WebKitUserMessage* message);

  std::string profile_dir_;
  GObjectRef<WebKitWebsiteDataManager> data_manager_;
  GObjectRef<WebKitWebContext> context_;
  // Names chosen for downloads still running, so two at once never pick the same one.
  std::set<std::string> reserved_paths_;
  std::map<WebKitDownload*, std::unique_ptr<Download>> downloads_;
  std::map<WebKitWebView*, DownloadDestination> destination_listeners_;
  std::map<WebKitWebView*, DownloadEnd> end_listeners_;
  SignalConnection download_started_;
  SourceOwner transfer_sweep_;
};

}  // namespace ov::platform
