#define G_LOG_DOMAIN "Ostravane"
#include "web_context.h"

#include <gio/gunixfdlist.h>
#include <libsoup/soup.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "core/folders.h"
#include "core/os_error.h"
#include "transfer_message.h"

namespace ov::platform {

struct WebContext::Download {
  GObjectRef<WebKitDownload> download;
  std::string suggested;
  std::string path;
  // Why the host turned the download down before it started, when it did.
  std::string refusal;
  // The file the download created, so that a failed one removes its own file and no other.
  std::optional<std::pair<dev_t, ino_t>> created;
  bool ended = false;
  SignalConnection decide_destination, created_destination, finished, failed;
};

namespace {

// Every response of the scheme: the body is handed over without a copy.
void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type, std::string body,
                    bool no_store) {
  auto owned = std::make_unique<std::string>(std::move(body));
  std::string* held_body = owned.get();
  // The bytes own the string from here on and free it with their last reference.
  GBytesPtr bytes(g_bytes_new_with_free_func(held_body->data(), held_body->size(),
                                             [](gpointer held) { delete static_cast<std::string*>(held); },
                                             owned.release()));
  auto stream = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  const auto size = static_cast<gint64>(g_bytes_get_size(bytes.get()));
  auto response = GObjectRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kOwnOrigin).c_str());
  // Headers set here replace the response's own, so the content type goes in too.
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  if (no_store) soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  const char* raw_uri = webkit_uri_scheme_request_get_uri(request);
  SchemeReply reply = static_cast<PageFiles*>(data)->serve(raw_uri ? raw_uri : "");
  finish_request(request, reply.status, reply.content_type, std::move(reply.body), reply.no_store);
}

const std::string kTransferGone(kTransferGoneText);

// The bytes in an anonymous memory file sealed against any change, so nothing can alter
// or shrink it while the web process extension copies it into the page's ArrayBuffer.
Result<int> sealed_memory_file(const std::string& bytes) {
  int fd = ::memfd_create("ostravane-transfer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return fail(os_error_text(errno));
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      int failure = errno;
      ::close(fd);
      return fail(os_error_text(failure));
    }
    written += static_cast<std::size_t>(wrote);
  }
  if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    int failure = errno;
    ::close(fd);
    return fail(os_error_text(failure));
  }
  return fd;
}

WebKitUserMessage* transfer_refusal(const std::string& text) {
  return webkit_user_message_new(kTransferTakeMessage, g_variant_new("(ts)", guint64{0}, text.c_str()));
}

// The web process extension lives beside the program once installed, else in the build.
std::string web_extensions_dir() {
  GCharPtr program(g_file_read_link("/proc/self/exe", nullptr));
  if (program) {
    GCharPtr folder(g_path_get_dirname(program.get()));
    GCharPtr installed(g_build_filename(folder.get(), "..", "lib", "ostravane", "web-extensions", nullptr));
    if (g_file_test(installed.get(), G_FILE_TEST_IS_DIR)) return installed.get();
  }
#ifdef OV_WEB_EXTENSIONS_BUILD_DIR
  return OV_WEB_EXTENSIONS_BUILD_DIR;
#else
  return {};
#endif
}

// The length the download's response declared, when it declared one.
std::optional<std::uint64_t> declared_bytes(WebKitDownload* download) {
  if (WebKitURIResponse* response = webkit_download_get_response(download))
    if (guint64 length = webkit_uri_response_get_content_length(response); length > 0) return length;
  return std::nullopt;
}

std::uint64_t expected_bytes(WebKitDownload* download) {
  return declared_bytes(download).value_or(webkit_download_get_received_data_length(download));
}

}  // namespace

std::string web_profile_dir(std::string_view identifier) {
  GCharPtr path(g_build_filename(g_get_user_data_dir(), std::string(identifier).c_str(), nullptr));
  return path.get();
}

Result<std::unique_ptr<WebContext>> WebContext::create(std::string_view identifier, PageFiles& files,
                                                       DownloadRules& downloads) {
  std::unique_ptr<WebContext> self(new WebContext(files, downloads));
  self->profile_dir_ = web_profile_dir(identifier);
  if (auto made = create_folders(self->profile_dir_); !made)
    return fail("unable to create the web view profile folder " + self->profile_dir_ + ": " + made.error());
  GCharPtr cache(g_build_filename(g_get_user_cache_dir(), std::string(identifier).c_str(), nullptr));
  self->data_manager_ = GObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", self->profile_dir_.c_str(), "base-cache-directory", cache.get(), nullptr));
  self->context_ = GObjectRef<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(self->data_manager_.get()));
  if (!self->context_) return fail("unable to create the web view's context");

  WebKitWebContext* context = self->context_.get();
  const bool transfers = files.offers_transfers(), uploads = files.offers_uploads();
  if (std::string extensions = web_extensions_dir(); (transfers || uploads) && !extensions.empty()) {
    webkit_web_context_set_web_extensions_directory(context, extensions.c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                   g_variant_new_string(std::string(kOwnOrigin).c_str()));
  }
  const std::string scheme(kOwnScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_request, &files, nullptr);
  // Secure (a secure context, like https) and CORS-enabled, so the page may fetch its own
  // files in cross-origin mode (module scripts, fonts). Not "local": a local scheme's
  // pages may not load their own blob: addresses, which every download of the page uses.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  self->download_started_ = connect_signal(context, "download-started", on_download_started, self.get());
  // Bytes a page asked for and never fetched, or handed over and never named, are freed soon
  // after their time is up.
  if (transfers || uploads)
    self->transfer_sweep_.set(g_timeout_add_seconds(
        5,
        [](gpointer held) -> gboolean {
          static_cast<WebContext*>(held)->files_.drop_lapsed();
          return G_SOURCE_CONTINUE;
        },
        self.get()));
  return self;
}

WebContext::WebContext(PageFiles& files, DownloadRules& downloads) : files_(files), downloads_rules_(downloads) {}

bool WebContext::answer_transfer_message(WebKitWebView* view, WebKitUserMessage* message) {
  const char* name = webkit_user_message_get_name(message);
  if (g_strcmp0(name, kTransferTakeMessage) == 0) return answer_take(view, message);
  if (g_strcmp0(name, kTransferGiveMessage) == 0) return answer_give(view, message);
  return false;
}

bool WebContext::answer_give(WebKitWebView* view, WebKitUserMessage* message) {
  auto reply = [message](const std::string& token, const std::string& refusal) {
    webkit_user_message_send_reply(
        message, webkit_user_message_new(kTransferGiveMessage, g_variant_new("(ss)", token.c_str(), refusal.c_str())));
    return true;
  };
  GVariant* params = webkit_user_message_get_parameters(message);
  const char* page = webkit_web_view_get_uri(view);
  if (!files_.offers_uploads() || !page || !is_own_origin(page)) return reply("", "Uploads are only for the host's own page.");
  GUnixFDList* files = webkit_user_message_get_fd_list(message);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(t)")) || !files ||
      g_unix_fd_list_get_length(files) != 1)
    return reply("", "The upload is malformed.");
  guint64 length = 0;
  g_variant_get(params, "(t)", &length);
  GError* raw_error = nullptr;
  int fd = g_unix_fd_list_get(files, 0, &raw_error);  // a duplicate of ours to keep
  GErrorPtr error(raw_error);
  if (fd < 0) return reply("", std::string("The upload's file cannot be taken: ") + (error ? error->message : "unknown error"));
  // Checking the file and keeping it cost the same for 1 byte and for 1 GiB: the bytes are
  // read only by the command that names the token, on the disk worker.
  auto token = files_.hold_upload(fd, length);
  if (!token) return reply("", token.error());
  g_debug("page gave %" G_GUINT64_FORMAT " bytes", length);
  return reply(*token, "");
}

bool WebContext::answer_take(WebKitWebView* view, WebKitUserMessage* message) {
  GVariant* params = webkit_user_message_get_parameters(message);
  const char* page = webkit_web_view_get_uri(view);
  if (!files_.offers_transfers() || !page || !is_own_origin(page) || !params ||
      !g_variant_is_of_type(params, G_VARIANT_TYPE_STRING)) {
    webkit_user_message_send_reply(message, transfer_refusal(kTransferGone));
    return true;
  }
  std::optional<std::string> bytes = files_.take_transfer(g_variant_get_string(params, nullptr));
  if (!bytes) {
    webkit_user_message_send_reply(message, transfer_refusal(kTransferGone));
    return true;
  }
  auto file = sealed_memory_file(*bytes);
  if (!file) {
    webkit_user_message_send_reply(message, transfer_refusal("The transfer's bytes cannot be handed over: " + file.error()));
    return true;
  }
  auto files = GObjectRef<GUnixFDList>::adopt(g_unix_fd_list_new_from_array(&*file, 1));  // takes the descriptor
  GVariant* params_out = g_variant_new("(ts)", static_cast<guint64>(bytes->size()), "");
  webkit_user_message_send_reply(message,
                                 webkit_user_message_new_with_fd_list(kTransferTakeMessage, params_out, files.get()));
  return true;
}

WebContext::~WebContext() {
  transfer_sweep_.cancel();
  download_started_.disconnect();
  auto running = std::move(downloads_);
  for (auto& [raw, download] : running) {
    download->decide_destination.disconnect();
    download->created_destination.disconnect();
    download->finished.disconnect();
    download->failed.disconnect();
    webkit_download_cancel(download->download.get());
  }
}

void WebContext::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* owner = static_cast<WebContext*>(self);
  auto entry = std::make_unique<Download>();
  entry->download = GObjectRef<WebKitDownload>::retain(download);
  entry->decide_destination = connect_signal(download, "decide-destination", on_decide_destination, self);
  entry->created_destination = connect_signal(download, "created-destination", on_destination_created, self);
  entry->finished = connect_signal(download, "finished", on_download_ended, self);
  entry->failed = connect_signal(download, "failed", on_download_failed, self);
  owner->downloads_[download] = std::move(entry);
}

gboolean WebContext::on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer self) {
  auto* owner = static_cast<WebContext*>(self);
  auto found = owner->downloads_.find(download);
  if (found == owner->downloads_.end()) {
    webkit_download_cancel(download);
    return TRUE;
  }
  Download& entry = *found->second;
  entry.suggested = suggested ? suggested : "";
  // The cancel is followed by "failed", which tells the page this reason.
  auto refuse = [&](std::string reason) {
    g_warning("download %s refused: %s", entry.suggested.c_str(), reason.c_str());
    entry.refusal = std::move(reason);
    webkit_download_cancel(download);
    return TRUE;
  };
  auto chosen = owner->downloads_rules_.choose_path(suggested ? suggested : "", [owner](const std::string& candidate) {
    struct stat info{};
    return owner->reserved_paths_.count(candidate) > 0 || ::lstat(candidate.c_str(), &info) == 0;
  });
  if (!chosen) return refuse(chosen.error());
  std::string path = std::move(*chosen);
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return refuse(owner->downloads_rules_.failure_text(path, "the name cannot be given to the web view"));
  owner->reserved_paths_.insert(path);
  entry.path = path;
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri.get());
  if (auto listener = owner->destination_listeners_.find(webkit_download_get_web_view(download));
      listener != owner->destination_listeners_.end() && listener->second)
    listener->second(suggested ? suggested : "", path);
  return TRUE;
}

void WebContext::watch_download_destinations(WebKitWebView* view, DownloadDestination on_destination) {
  destination_listeners_[view] = std::move(on_destination);
}

void WebContext::watch_download_ends(WebKitWebView* view, DownloadEnd on_end) { end_listeners_[view] = std::move(on_end); }

void WebContext::forget_download_destinations(WebKitWebView* view) {
  destination_listeners_.erase(view);
  end_listeners_.erase(view);
}

void WebContext::on_destination_created(WebKitDownload* download, const gchar*, gpointer self) {
  auto* owner = static_cast<WebContext*>(self);
  auto found = owner->downloads_.find(download);
  if (found == owner->downloads_.end()) return;
  struct stat info{};
  if (::stat(found->second->path.c_str(), &info) == 0) found->second->created = std::pair{info.st_dev, info.st_ino};
}

// What a download that did not land whole wrote of its file goes, so no partial file passes
// for the export; only the file it created itself, never one put in its place since.
void WebContext::remove_written_file(const Download& entry) {
  struct stat info{};
  if (entry.created && ::lstat(entry.path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      std::pair{info.st_dev, info.st_ino} == *entry.created)
    ::unlink(entry.path.c_str());
}

// A download that did not fail is judged by its file: only one as long as the bytes
// received (and as the response declared) is reported written; one that is not is a failed
// download, and its file goes as a failed one's does.
void WebContext::on_download_ended(WebKitDownload* download, gpointer self) {
  auto* owner = static_cast<WebContext*>(self);
  if (auto found = owner->downloads_.find(download); found != owner->downloads_.end() && !found->second->ended) {
    const Download& entry = *found->second;
    auto failure = owner->downloads_rules_.finished_failure(
        entry.path, webkit_download_get_received_data_length(download), declared_bytes(download));
    if (failure) {
      remove_written_file(entry);
      g_warning("download %s is not whole: %s", entry.suggested.c_str(), failure->c_str());
    }
    owner->report_end(download, failure.value_or(std::string()));
  }
  owner->forget(download);
}

// "failed" is followed by "finished"; the end is reported once, and forgetting twice is harmless.
void WebContext::on_download_failed(WebKitDownload* download, GError* error, gpointer self) {
  auto* owner = static_cast<WebContext*>(self);
  if (auto found = owner->downloads_.find(download); found != owner->downloads_.end() && !found->second->ended) {
    Download& entry = *found->second;
    std::string failure = entry.refusal;
    if (failure.empty()) {
      std::optional<std::string> web_error;
      if (error && error->message) web_error = error->message;
      failure = owner->downloads_rules_.failed_text(entry.path, expected_bytes(download), web_error);
    }
    remove_written_file(entry);
    g_warning("download %s failed: %s", entry.suggested.c_str(), failure.c_str());
    owner->report_end(download, failure);
  }
  owner->forget(download);
}

void WebContext::report_end(WebKitDownload* download, const std::string& failure) {
  auto found = downloads_.find(download);
  if (found == downloads_.end() || found->second->ended) return;
  found->second->ended = true;
  if (auto listener = end_listeners_.find(webkit_download_get_web_view(download));
      listener != end_listeners_.end() && listener->second)
    listener->second(found->second->suggested, found->second->path, failure);
}

void WebContext::forget(WebKitDownload* download) {
  auto found = downloads_.find(download);
  if (found == downloads_.end()) return;
  reserved_paths_.erase(found->second->path);
  // The emission holds its own reference, so dropping ours here is safe.
  downloads_.erase(found);
}

}  // namespace ov::platform
