#include "dispatcher.h"

namespace ov {
namespace {

const CommandIndex<CommandContext>& command_index() {
  static const CommandIndex<CommandContext> index(command_table());
  return index;
}

}  // namespace

std::string invalid_args_text(std::string_view name, const ArgumentError& error) {
  return "invalid args `" + error.key() + "` for command `" + std::string(name) + "`: " + error.detail();
}

std::optional<std::string> validate_command_table() {
  CommandIndex<CommandContext> index(command_table());
  if (index.duplicate()) return "duplicate command name in the command table: " + *index.duplicate();
  return std::nullopt;
}

CommandThread command_thread(std::string_view name) {
  const CommandEntry* entry = command_index().find(name);
  return entry == nullptr ? CommandThread::kMainLoop : entry->thread;
}

bool runs_off_main_loop(std::string_view name) { return command_thread(name) != CommandThread::kMainLoop; }

CommandReply dispatch_command(std::string_view name, const Json& args, CommandContext& context) {
  if (auto reply = dispatch_in(command_index(), name, args, context)) return std::move(*reply);
  return {false, Json("Command " + std::string(name) + " not found")};
}

}  // namespace ov
