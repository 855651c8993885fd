#include "payload_argument.h"

#include "core/command_args.h"
#include "core/utf8.h"
#include "page_bridge.h"
#include "update/strict_base64.h"

namespace ov {
namespace {

constexpr std::string_view kReferenceShape = R"(an upload {"upload": token, "byteLength": n})";

}  // namespace

Payload Payload::inline_bytes(std::string bytes) {
  Payload payload;
  payload.owned_ = std::move(bytes);
  return payload;
}

Payload Payload::uploaded(UploadedBytes bytes) {
  Payload payload;
  payload.uploaded_ = std::move(bytes);
  payload.from_upload_ = true;
  return payload;
}

bool is_upload_reference(const Json& value) { return value.is_object() && value.contains("upload"); }

Result<Payload> claim_upload_argument(const Json& reference, ByteUploads* uploads) {
  const bool well_formed = reference.is_object() && reference.size() == 2 && reference.contains("upload") &&
                           reference["upload"].is_string() && reference.contains("byteLength") &&
                           reference["byteLength"].is_number_integer() && reference["byteLength"] >= 0;
  if (!well_formed) return fail(invalid_value(reference, kReferenceShape));
  if (uploads == nullptr) return fail(std::string("invalid value: this host takes no uploads"));
  auto claimed = uploads->claim(reference["upload"].get_ref<const std::string&>());
  if (!claimed) return fail("invalid value: " + claimed.error());
  const auto announced = reference["byteLength"].get<std::uint64_t>();
  if (claimed->view().size() != announced)
    return fail("invalid value: the upload holds " + std::to_string(claimed->view().size()) + " bytes, not the " +
                std::to_string(announced) + " named");
  return Payload::uploaded(std::move(*claimed));
}

Result<Payload> read_file_bytes_argument(const Json& value, ByteUploads* uploads) {
  if (is_upload_reference(value)) return claim_upload_argument(value, uploads);
  if (value.is_string()) {
    auto decoded = update::decode_strict_base64(value.get_ref<const std::string&>());
    if (!decoded)
      return fail(std::string("invalid value: a text that is not base64, expected base64 text or a sequence of u8"));
    return Payload::inline_bytes(std::string(decoded->begin(), decoded->end()));
  }
  auto list = read_byte_list(value);
  if (!list) return fail(list.error());
  return Payload::inline_bytes(std::string(list->begin(), list->end()));
}

Result<Payload> read_text_argument(const Json& value, ByteUploads* uploads) {
  if (!is_upload_reference(value)) {
    auto text = read_string(value);
    if (!text) return fail(text.error());
    return Payload::inline_bytes(std::move(*text));
  }
  auto payload = claim_upload_argument(value, uploads);
  if (payload && !is_valid_utf8(payload->bytes()))
    return fail(std::string("invalid value: the uploaded text is not valid UTF-8"));
  return payload;
}

Result<Json> read_json_argument(const Json& value, ByteUploads* uploads) {
  if (!is_upload_reference(value)) return value;
  auto payload = claim_upload_argument(value, uploads);
  if (!payload) return fail(payload.error());
  // An argument's value sits below the arguments object, the first of the levels it may fill.
  auto parsed = read_json_nested_at_most(payload->bytes(), kMaxArgumentDepth - 1);
  if (parsed) return std::move(*parsed);
  if (parsed.error() == JsonReadFault::kTooDeep) return fail("invalid value: " + too_deep_arguments_text());
  return fail(std::string("invalid value: the uploaded text is not JSON"));
}

}  // namespace ov
