// Loaded into the web process: gives the host's own page its roads for large bytes, both
// outside the bridge's messages.
//
// `__OSTRAVANE_TAKE_TRANSFER__(token, done)` asks the host for a transfer by its token,
// quicker than fetching it from the own scheme (which the web view reads in 8 KB pieces,
// one message each); the host answers with the bytes in a sealed memory file, which this
// extension copies once into a fresh ArrayBuffer of the page (the page may not hold a
// buffer over outside memory). `done(buffer, null)` on success, `done(null, text)` otherwise.
//
// `__OSTRAVANE_GIVE_TRANSFER__(pieces, done)` hands bytes to the host: `pieces` is an
// ArrayBuffer, a typed array or a list of them, copied in order into one memory file a few
// megabytes per turn of the web process's loop (so the page keeps drawing), then sealed and
// handed over; the host holds it and answers a token that a command's argument names.
// `done(token, null)` on success, `done(null, text)` otherwise. The page must leave the
// pieces as they are until `done` is called; a piece that changes size meanwhile ends the
// upload.
//
// Only pages of the own origin (given by the host at start-up) get the functions.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>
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
using ov::platform::kGiveTransferFunction;
using ov::platform::kTakeTransferFunction;
using ov::platform::kTransferGiveMessage;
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
  explicit FdOwner(int fd = -1) : fd_(fd) {}
  FdOwner(const FdOwner&) = delete;
  FdOwner& operator=(const FdOwner&) = delete;
  ~FdOwner() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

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

// --- handing the page's bytes to the host -----------------------------------------------

// Bytes copied into the memory file per turn of the loop: a few milliseconds of work.
constexpr gsize kGiveStepBytes = gsize{8} << 20;

// One upload under way: the page's pieces (held, so the collector keeps them), how far the
// copy has come, and the page's callback.
struct Giving {
  GObjectRef<JSCValue> done;
  guint page_id = 0;
  std::vector<GObjectRef<JSCValue>> pieces;
  std::vector<gsize> sizes;
  gsize total = 0;
  FdOwner file;
  std::size_t piece = 0;
  gsize offset = 0;
  gsize written = 0;
};

// The bytes of an ArrayBuffer or a typed array, read afresh each time (the engine may move
// a small array's storage between turns); null for any other value.
const char* bytes_of(JSCValue* value, gsize& size) {
  if (jsc_value_is_typed_array(value)) {
    gsize elements = 0;
    auto* data = static_cast<const char*>(jsc_value_typed_array_get_data(value, &elements));
    size = jsc_value_typed_array_get_size(value);
    return data ? data : "";
  }
  if (jsc_value_is_array_buffer(value)) {
    auto* data = static_cast<const char*>(jsc_value_array_buffer_get_data(value, &size));
    return data ? data : "";
  }
  return nullptr;
}

void answer_give(JSCValue* done, const char* token, const char* failure) {
  JSCContext* context = jsc_value_get_context(done);
  auto first = GObjectRef<JSCValue>::adopt(token ? jsc_value_new_string(context, token) : jsc_value_new_null(context));
  auto second = GObjectRef<JSCValue>::adopt(failure ? jsc_value_new_string(context, failure) : jsc_value_new_null(context));
  auto result = GObjectRef<JSCValue>::adopt(
      jsc_value_function_call(done, JSC_TYPE_VALUE, first.get(), JSC_TYPE_VALUE, second.get(), G_TYPE_NONE));
}

void on_give_reply(GObject* source, GAsyncResult* result, gpointer held) {
  std::unique_ptr<Giving> giving(static_cast<Giving*>(held));
  GError* raw_error = nullptr;
  auto reply = GObjectRef<WebKitUserMessage>::adopt(
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &raw_error));
  GErrorPtr error(raw_error);
  GVariant* params = reply ? webkit_user_message_get_parameters(reply.get()) : nullptr;
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(ss)"))) {
    std::string text = std::string("The host did not take the upload: ") + (error ? error->message : "no answer");
    answer_give(giving->done.get(), nullptr, text.c_str());
    return;
  }
  const char* token = nullptr;
  const char* refusal = nullptr;
  g_variant_get(params, "(&s&s)", &token, &refusal);
  if (refusal && *refusal)
    answer_give(giving->done.get(), nullptr, refusal);
  else
    answer_give(giving->done.get(), token, nullptr);
}

// Seals the finished file and hands it to the host.
void send_given(std::unique_ptr<Giving> giving) {
  WebKitWebPage* page = webkit_web_extension_get_page(g_extension, giving->page_id);
  if (!page) return;  // the page is gone, and its callback with it
  if (::fcntl(giving->file.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    std::string text = std::string("The upload cannot be sealed: ") + g_strerror(errno);
    answer_give(giving->done.get(), nullptr, text.c_str());
    return;
  }
  // The list takes its own duplicate of the descriptor; ours closes with `giving`.
  auto files = GObjectRef<GUnixFDList>::adopt(g_unix_fd_list_new());
  if (g_unix_fd_list_append(files.get(), giving->file.get(), nullptr) < 0) {
    answer_give(giving->done.get(), nullptr, "The upload's file cannot be handed over.");
    return;
  }
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      kTransferGiveMessage, g_variant_new("(t)", static_cast<guint64>(giving->total)), files.get());
  webkit_web_page_send_message_to_view(page, message, nullptr, on_give_reply, giving.release());
}

// One turn of the copy: up to kGiveStepBytes, then the loop's other work.
gboolean give_step(gpointer held) {
  std::unique_ptr<Giving> giving(static_cast<Giving*>(held));
  gsize budget = kGiveStepBytes;
  while (giving->piece < giving->pieces.size() && budget > 0) {
    gsize size = 0;
    const char* data = bytes_of(giving->pieces[giving->piece].get(), size);
    if (!data || size != giving->sizes[giving->piece]) {
      answer_give(giving->done.get(), nullptr, "A piece of the upload changed while it was handed to the host.");
      return G_SOURCE_REMOVE;
    }
    const gsize step = std::min(budget, size - giving->offset);
    ssize_t wrote = step == 0 ? 0 : ::pwrite(giving->file.get(), data + giving->offset, step, static_cast<off_t>(giving->written));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 || (wrote == 0 && step > 0)) {
      std::string text = std::string("The upload cannot be written: ") + g_strerror(wrote < 0 ? errno : ENOSPC);
      answer_give(giving->done.get(), nullptr, text.c_str());
      return G_SOURCE_REMOVE;
    }
    const auto count = static_cast<gsize>(wrote);
    giving->offset += count;
    giving->written += count;
    budget -= std::min(budget, count);
    if (giving->offset == size) {
      ++giving->piece;
      giving->offset = 0;
    }
  }
  if (giving->piece < giving->pieces.size()) {
    g_idle_add_full(G_PRIORITY_DEFAULT, give_step, giving.release(), nullptr);
    return G_SOURCE_REMOVE;
  }
  send_given(std::move(giving));
  return G_SOURCE_REMOVE;
}

void give_transfer(JSCValue* pieces, JSCValue* done, gpointer page_id) {
  if (!done || !jsc_value_is_function(done)) return;
  WebKitWebPage* page = webkit_web_extension_get_page(g_extension, GPOINTER_TO_UINT(page_id));
  if (!page || !is_own_page(webkit_web_page_get_uri(page))) {
    answer_give(done, nullptr, "Uploads are only for the host's own page.");
    return;
  }
  auto giving = std::make_unique<Giving>();
  giving->done = GObjectRef<JSCValue>::retain(done);
  giving->page_id = GPOINTER_TO_UINT(page_id);
  auto add = [&giving](JSCValue* piece) {
    gsize size = 0;
    if (!bytes_of(piece, size)) return false;
    giving->pieces.push_back(GObjectRef<JSCValue>::retain(piece));
    giving->sizes.push_back(size);
    giving->total += size;
    return true;
  };
  bool readable = true;
  if (pieces && jsc_value_is_array(pieces)) {
    auto length = GObjectRef<JSCValue>::adopt(jsc_value_object_get_property(pieces, "length"));
    const gint32 count = length ? jsc_value_to_int32(length.get()) : 0;
    for (gint32 i = 0; i < count && readable; ++i) {
      auto piece = GObjectRef<JSCValue>::adopt(jsc_value_object_get_property_at_index(pieces, static_cast<guint>(i)));
      readable = piece && add(piece.get());
    }
  } else {
    readable = pieces && add(pieces);
  }
  if (!readable) {
    answer_give(done, nullptr, "Only ArrayBuffers and typed arrays can be handed to the host.");
    return;
  }
  giving->file.reset(::memfd_create("ostravane-upload", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (giving->file.get() < 0 || ::ftruncate(giving->file.get(), static_cast<off_t>(giving->total)) != 0) {
    std::string text = std::string("The upload's memory file cannot be made: ") + g_strerror(errno);
    answer_give(done, nullptr, text.c_str());
    return;
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, give_step, giving.release(), nullptr);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame) || !is_own_page(webkit_frame_get_uri(frame))) return;
  auto context = GObjectRef<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
  auto function = GObjectRef<JSCValue>::adopt(
      jsc_value_new_function(context.get(), kTakeTransferFunction, G_CALLBACK(take_transfer),
                             GUINT_TO_POINTER(static_cast<guint>(webkit_web_page_get_id(page))), nullptr, G_TYPE_NONE,
                             2, G_TYPE_STRING, JSC_TYPE_VALUE));
  auto give = GObjectRef<JSCValue>::adopt(
      jsc_value_new_function(context.get(), kGiveTransferFunction, G_CALLBACK(give_transfer),
                             GUINT_TO_POINTER(static_cast<guint>(webkit_web_page_get_id(page))), nullptr, G_TYPE_NONE,
                             2, JSC_TYPE_VALUE, JSC_TYPE_VALUE));
  auto global = GObjectRef<JSCValue>::adopt(jsc_context_get_global_object(context.get()));
  jsc_value_object_define_property_data(global.get(), kTakeTransferFunction, JSC_VALUE_PROPERTY_CONFIGURABLE,
                                        function.get());
  jsc_value_object_define_property_data(global.get(), kGiveTransferFunction, JSC_VALUE_PROPERTY_CONFIGURABLE,
                                        give.get());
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
