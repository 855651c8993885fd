// What the host and its web process extension say to each other about a transfer: the
// one name of the extension's message and of the host's reply, and the page function
// that the extension gives the own page. Plain values, so the extension (which sees no
// host code) and web_context.cpp include the same header.
#pragma once

namespace ov::platform {

// The extension's message carries the token (a string); the host's reply of the same
// name carries (t length, s refusal) and, when the refusal is empty, one file descriptor.
inline constexpr const char* kTransferTakeMessage = "transfer-take";
inline constexpr const char* kTakeTransferFunction = "__OSTRAVANE_TAKE_TRANSFER__";

}  // namespace ov::platform
