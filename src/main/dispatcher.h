// The entry point for every command call: the desktop bridge and the tests both use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "command_table.h"

namespace ov {

// Answers every call exactly once: the command's reply, the bridge's own texts for an
// unknown name or a bad argument, or the text of anything a body threw.
CommandReply dispatch_command(std::string_view name, const Json& args, CommandContext& context);

// Whether the table marks `name` to run off the main loop; false for unknown names.
bool runs_off_main_loop(std::string_view name);

// Checks the table once at start-up; a duplicate name is an error text.
std::optional<std::string> validate_command_table();

}  // namespace ov
