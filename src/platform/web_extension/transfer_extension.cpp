// Loaded into the web process: gives the host's own page its main road for large byte
// transfers, quicker than fetching them from the own scheme (which the web view reads in
// 8 KB pieces, one message each). `__OSTRAVANE_TAKE_TRANSFER__(token, done)` asks the
// host for a transfer by its token; the host answers with the bytes in a sealed memory
// file, which this extension copies once into a fresh ArrayBuffer of the page (the page
// may not hold a buffer over outside memory). `done(buffer, null)` on success,
// `done(null, text)` otherwise. Only pages of the own origin (given by the host at
// start-up) get the function.
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cerrno>
#include <webkit2/webkit-web-extension.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "gobject_owner.h"
#include "transfer_message.h"

namespace {

using ov::platform::GErrorPtr;
using ov::platform::GObjectRef;
using ov::platform::kTakeTransferFunction;
using ov::platform::kTransferTakeMessage;

WebKitWebExtension* g_extension = nullptr;
std::string g_own_origin;

bool is_own_page(const char* uri) {
  if (!uri || g_own_origin.empty()) return false;
  std::string_view address(uri);
  if (address.substr(0, g_own_origin.size()) != g_own_origin) return false;
  return address.size() == g_own_origin.size() || address[g_own_origin.size()] == '/';
}

// A file descriptor, closed when its owner goes.
class FdOwner {
 public:
  explicit FdOwner(int fd) : fd_(fd) {}
  FdOwner(const FdOwner&) = delete;
  FdOwner& operator=(const FdOwner&) = delete;
  ~FdOwner() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// The page's callback, held until the host's reply comes.
struct Pending {
  GObjectRef<JSCValue> done;
};

void answer(JSCValue* done, JSCValue* buffer, const char* failure) {
  JSCContext* context = jsc_value_get_context(done);
  auto first = buffer ? GObjectRef<JSCValue>::retain(buffer) : GObjectRef<JSCValue>::adopt(jsc_value_new_null(context));
  auto second = GObjectRef<JSCValue>::adopt(failure ? jsc_value_new_string(context, failure) : jsc_value_new_null(context));
  auto result = GObjectRef<JSCValue>::adopt(
      jsc_value_function_call(done, JSC_TYPE_VALUE, first.get(), JSC_TYPE_VALUE, second.get(), G_TYPE_NONE));
}

// The reply's one file copied into a new ArrayBuffer of the page, or nothing with `failure` set.
GObjectRef<JSCValue> buffer_of_reply(JSCContext* context, WebKitUserMessage* reply, std::string& failure) {
  GVariant* params = webkit_user_message_get_parameters(reply);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(ts)"))) {
    failure = "The host's answer to a transfer is malformed.";
    return {};
  }
  guint64 length = 0;
  const char* refusal = nullptr;
  g_variant_get(params, "(t&s)", &length, &refusal);
  if (refusal && *refusal) {
    failure = refusal;
    return {};
  }
  GUnixFDList* files = webkit_user_message_get_fd_list(reply);
  if (!files || g_unix_fd_list_get_length(files) != 1) {
    failure = "The host's answer to a transfer holds no file.";
    return {};
  }
  GError* raw_error = nullptr;
  FdOwner file(g_unix_fd_list_get(files, 0, &raw_error));
  GErrorPtr error(raw_error);
  if (file.get() < 0) {
    failure = std::string("The transfer's file cannot be opened: ") + (error ? error->message : "unknown error");
    return {};
  }
  auto constructor = GObjectRef<JSCValue>::adopt(jsc_context_get_value(context, "ArrayBuffer"));
  auto buffer = GObjectRef<JSCValue>::adopt(
      jsc_value_constructor_call(constructor.get(), G_TYPE_DOUBLE, static_cast<double>(length), G_TYPE_NONE));
  gsize size = 0;
  auto* data = buffer && jsc_value_is_array_buffer(buffer.get())
                   ? static_cast<char*>(jsc_value_array_buffer_get_data(buffer.get(), &size))
                   : nullptr;
  if (!buffer || size != length || (length > 0 && !data)) {
    failure = "The page has no room for the transfer's bytes.";
    return {};
  }
  gsize filled = 0;
  while (filled < size) {
    ssize_t got = ::pread(file.get(), data + filled, size - filled, static_cast<off_t>(filled));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<gsize>(got);
  }
  if (filled != size) {
    failure = "The transfer's bytes cannot be read.";
    return {};
  }
  return buffer;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer held) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(held));
  GError* raw_error = nullptr;
  auto reply = GObjectRef<WebKitUserMessage>::adopt(
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &raw_error));
  GErrorPtr error(raw_error);
  if (!reply) {
    std::string text = std::string("The host did not answer the transfer: ") + (error ? error->message : "no reply");
    answer(pending->done.get(), nullptr, text.c_str());
    return;
  }
  std::string failure;
  auto buffer = buffer_of_reply(jsc_value_get_context(pending->done.get()), reply.get(), failure);
  answer(pending->done.get(), buffer.get(), buffer ? nullptr : failure.c_str());
}

void take_transfer(const char* token, JSCValue* done, gpointer page_id) {
  if (!done || !jsc_value_is_function(done)) return;
  WebKitWebPage* page = webkit_web_extension_get_page(g_extension, GPOINTER_TO_UINT(page_id));
  if (!page || !is_own_page(webkit_web_page_get_uri(page))) {
    answer(done, nullptr, "Transfers are only for the host's own page.");
    return;
  }
  auto pending = std::make_unique<Pending>(Pending{GObjectRef<JSCValue>::retain(done)});
  // The message is floating: sending it takes it over.
  WebKitUserMessage* message = webkit_user_message_new(kTransferTakeMessage, g_variant_new_string(token ? token : ""));
  // on_reply takes the pending call back over.
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, pending.release());
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame) || !is_own_page(webkit_frame_get_uri(frame))) return;
  auto context = GObjectRef<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
  auto function = GObjectRef<JSCValue>::adopt(
      jsc_value_new_function(context.get(), kTakeTransferFunction, G_CALLBACK(take_transfer),
                             GUINT_TO_POINTER(static_cast<guint>(webkit_web_page_get_id(page))), nullptr, G_TYPE_NONE,
                             2, G_TYPE_STRING, JSC_TYPE_VALUE));
  auto global = GObjectRef<JSCValue>::adopt(jsc_context_get_global_object(context.get()));
  jsc_value_object_define_property_data(global.get(), kTakeTransferFunction, JSC_VALUE_PROPERTY_CONFIGURABLE,
                                        function.get());
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                                const GVariant* data) {
  g_extension = extension;
  if (data && g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE_STRING))
    g_own_origin = g_variant_get_string(const_cast<GVariant*>(data), nullptr);
  // The default world lives as long as the web process, and so does this connection.
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
