#include "dispatcher.h"

#include <exception>
#include <unordered_map>

namespace ov {
namespace {

using CommandIndex = std::unordered_map<std::string_view, const CommandEntry*>;

const CommandIndex& command_index() {
  static const CommandIndex index = [] {
    CommandIndex built;
    for (const auto& entry : command_table()) built.emplace(entry.name, &entry);
    return built;
  }();
  return index;
}

CommandReply failure(std::string text) { return {false, Json(std::move(text))}; }

}  // namespace

std::optional<std::string> validate_command_table() {
  CommandIndex seen;
  for (const auto& entry : command_table()) {
    if (!seen.emplace(entry.name, &entry).second)
      return "duplicate command name in the command table: " + std::string(entry.name);
  }
  return std::nullopt;
}

bool runs_off_main_loop(std::string_view name) {
  const auto& index = command_index();
  auto found = index.find(name);
  return found != index.end() && found->second->thread == CommandThread::kOffMainLoop;
}

CommandReply dispatch_command(std::string_view name, const Json& args, CommandContext& context) {
  const auto& index = command_index();
  auto found = index.find(name);
  if (found == index.end()) return failure("Command " + std::string(name) + " not found");
  try {
    return found->second->handler(CommandArgs(name, args), context);
  } catch (const ArgumentError& error) {
    return failure("invalid args `" + error.key() + "` for command `" + std::string(name) +
                   "`: " + error.detail());
  } catch (const std::exception& error) {
    return failure(error.what());
  } catch (...) {
    return failure("Command " + std::string(name) + " failed with an unknown error");
  }
}

}  // namespace ov
