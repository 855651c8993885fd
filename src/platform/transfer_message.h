// What the host and its web process extension say to each other about a transfer: the
// names of the extension's messages and of the host's replies, and the page functions that
// the extension gives the own page. Plain values, so the extension (which sees no host
// code) and web_context.cpp include the same header.
#pragma once

namespace ov::platform {

// Host to page. The extension's message carries the token (a string); the host's reply of
// the same name carries (t length, s refusal) and, when the refusal is empty, one file
// descriptor.
inline constexpr const char* kTransferTakeMessage = "transfer-take";
inline constexpr const char* kTakeTransferFunction = "__OSTRAVANE_TAKE_TRANSFER__";

// Page to host. The extension's message carries (t length) and one file descriptor: a memory
// file holding the page's bytes, sealed against writing, shrinking and growing; the host's
// reply of the same name carries (s token, s refusal), the token empty when refused.
inline constexpr const char* kTransferGiveMessage = "transfer-give";
inline constexpr const char* kGiveTransferFunction = "__OSTRAVANE_GIVE_TRANSFER__";

}  // namespace ov::platform
