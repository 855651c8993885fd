// Large command arguments (file contents, a project document): given inline in the
// message, as before, or as a reference to bytes the page handed over beforehand
// (byte_uploads.h): {"upload": "<64 hex digits>", "byteLength": n}, nothing else. A
// reference is claimed once where the command runs (the disk worker), and its length must
// be the upload's, so a mixed-up token is refused instead of writing the wrong bytes.
#pragma once

#include <string>
#include <string_view>

#include "byte_uploads.h"
#include "core/json.h"
#include "core/result.h"

namespace ov {

// The bytes of one argument, whichever way they came.
class Payload {
 public:
  static Payload inline_bytes(std::string bytes);
  static Payload uploaded(UploadedBytes bytes);
  std::string_view bytes() const { return from_upload_ ? uploaded_.view() : std::string_view(owned_); }

 private:
  std::string owned_;
  UploadedBytes uploaded_;
  bool from_upload_ = false;
};

// True for an object with the key "upload" (the shape, not whether it is right).
bool is_upload_reference(const Json& value);

// The upload a reference names, claimed: fails (with the argument reader's kind of text)
// when the reference is malformed, the token unknown, used or lapsed, or the length differs.
// Without an upload store every reference fails.
Result<Payload> claim_upload_argument(const Json& reference, ByteUploads* uploads);

// Binary contents: standard base64 text (what the page sends inline, a third the size of a
// list and far quicker to read), a list of byte values, or an upload.
Result<Payload> read_file_bytes_argument(const Json& value, ByteUploads* uploads);

// Text contents: a text, or an upload of its UTF-8 bytes (refused when they are not UTF-8).
Result<Payload> read_text_argument(const Json& value, ByteUploads* uploads);

// A JSON document: the value itself, or an upload of its JSON text, read here with the
// bridge's bound on nesting.
Result<Json> read_json_argument(const Json& value, ByteUploads* uploads);

}  // namespace ov
