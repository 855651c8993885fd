#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.h"

namespace ov {

// `byte_count` bytes from the system's random source as lower-case hex; on failure the
// message names `what` ("unable to create <what>: <system text>").
Result<std::string> random_hex(std::size_t byte_count, std::string_view what);

}  // namespace ov
