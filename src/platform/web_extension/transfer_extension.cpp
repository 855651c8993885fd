// Loaded into the web process: gives the host's own page a quicker road for large byte
// transfers than fetching them from the own scheme (which the web view reads in 8 KB
// pieces, one message each). `__OSTRAVANE_TAKE_TRANSFER__(token, done)` asks the host for a
// transfer by its token; the host answers with the bytes in a sealed memory file, read
// straight into an ArrayBuffer. `done(buffer, null)` on success, `done(null, text)`
// otherwise. Only pages of the own origin (given by the host at start-up) get the function.
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cerrno>
#include <webkit2/webkit-web-extension.h>

#include <string>
#include <string_view>

namespace {

constexpr const char* kTakeMessage = "transfer-take";
constexpr const char* kFunctionName = "__OSTRAVANE_TAKE_TRANSFER__";

WebKitWebExtension* g_extension = nullptr;
std::string g_own_origin;

bool is_own_page(const char* uri) {
  if (!uri || g_own_origin.empty()) return false;
  std::string_view address(uri);
  if (address.substr(0, g_own_origin.size()) != g_own_origin) return false;
  return address.size() == g_own_origin.size() || address[g_own_origin.size()] == '/';
}

struct Pending {
  JSCValue* done;
};

void answer(JSCValue* done, JSCValue* buffer, const char* failure) {
  JSCContext* context = jsc_value_get_context(done);
  JSCValue* first = buffer ? static_cast<JSCValue*>(g_object_ref(buffer)) : jsc_value_new_null(context);
  JSCValue* second = failure ? jsc_value_new_string(context, failure) : jsc_value_new_null(context);
  JSCValue* result = jsc_value_function_call(done, JSC_TYPE_VALUE, first, JSC_TYPE_VALUE, second, G_TYPE_NONE);
  if (result) g_object_unref(result);
  g_object_unref(first);
  g_object_unref(second);
}

// The mapped bytes of the reply's one file, or nullptr with `failure` set.
JSCValue* buffer_of_reply(JSCContext* context, WebKitUserMessage* reply, std::string& failure) {
  GVariant* params = webkit_user_message_get_parameters(reply);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(ts)"))) {
    failure = "The host's answer to a transfer is malformed.";
    return nullptr;
  }
  guint64 length = 0;
  const char* refusal = nullptr;
  g_variant_get(params, "(t&s)", &length, &refusal);
  if (refusal && *refusal) {
    failure = refusal;
    return nullptr;
  }
  GUnixFDList* files = webkit_user_message_get_fd_list(reply);
  if (!files || g_unix_fd_list_get_length(files) != 1) {
    failure = "The host's answer to a transfer holds no file.";
    return nullptr;
  }
  GError* error = nullptr;
  int fd = g_unix_fd_list_get(files, 0, &error);
  if (fd < 0) {
    failure = std::string("The transfer's file cannot be opened: ") + (error ? error->message : "unknown error");
    g_clear_error(&error);
    return nullptr;
  }
  // The buffer belongs to the page's own heap (an ArrayBuffer over outside memory is not
  // allowed in the web process), so the bytes are read into it once.
  JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
  JSCValue* buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE, static_cast<double>(length), G_TYPE_NONE);
  g_object_unref(constructor);
  gsize size = 0;
  auto* data = buffer && jsc_value_is_array_buffer(buffer)
                   ? static_cast<char*>(jsc_value_array_buffer_get_data(buffer, &size))
                   : nullptr;
  if (!buffer || size != length || (length > 0 && !data)) {
    ::close(fd);
    if (buffer) g_object_unref(buffer);
    failure = "The page has no room for the transfer's bytes.";
    return nullptr;
  }
  gsize filled = 0;
  while (filled < size) {
    ssize_t got = ::pread(fd, data + filled, size - filled, static_cast<off_t>(filled));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<gsize>(got);
  }
  ::close(fd);
  if (filled != size) {
    g_object_unref(buffer);
    failure = "The transfer's bytes cannot be read.";
    return nullptr;
  }
  return buffer;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer held) {
  auto* pending = static_cast<Pending*>(held);
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (!reply) {
    std::string text = std::string("The host did not answer the transfer: ") + (error ? error->message : "no reply");
    g_clear_error(&error);
    answer(pending->done, nullptr, text.c_str());
  } else {
    std::string failure;
    JSCValue* buffer = buffer_of_reply(jsc_value_get_context(pending->done), reply, failure);
    answer(pending->done, buffer, buffer ? nullptr : failure.c_str());
    if (buffer) g_object_unref(buffer);
    g_object_unref(reply);
  }
  g_object_unref(pending->done);
  delete pending;
}

void take_transfer(const char* token, JSCValue* done, gpointer page_id) {
  if (!done || !jsc_value_is_function(done)) return;
  WebKitWebPage* page = webkit_web_extension_get_page(g_extension, GPOINTER_TO_UINT(page_id));
  if (!page || !is_own_page(webkit_web_page_get_uri(page))) {
    answer(done, nullptr, "Transfers are only for the host's own page.");
    return;
  }
  auto* pending = new Pending{static_cast<JSCValue*>(g_object_ref(done))};
  WebKitUserMessage* message = webkit_user_message_new(kTakeMessage, g_variant_new_string(token ? token : ""));
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, pending);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame) || !is_own_page(webkit_frame_get_uri(frame))) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* function =
      jsc_value_new_function(context, kFunctionName, G_CALLBACK(take_transfer),
                             GUINT_TO_POINTER(static_cast<guint>(webkit_web_page_get_id(page))), nullptr, G_TYPE_NONE,
                             2, G_TYPE_STRING, JSC_TYPE_VALUE);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, kFunctionName, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
  g_object_unref(global);
  g_object_unref(function);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                                const GVariant* data) {
  g_extension = extension;
  if (data && g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE_STRING))
    g_own_origin = g_variant_get_string(const_cast<GVariant*>(data), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
