// The entry point for every command call: the desktop bridge and the tests both use it.
#pragma once

#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "command_table.h"

namespace ov {

// Answers every call exactly once: the command's reply, the bridge's own texts for an
// unknown name or a bad argument, or the text of anything a body threw.
CommandReply dispatch_command(std::string_view name, const Json& args, CommandContext& context);

// Whether the table marks `name` to run off the main loop (on any queue); false for
// unknown names.
bool runs_off_main_loop(std::string_view name);
// Where the table runs `name`; kMainLoop for unknown names.
CommandThread command_thread(std::string_view name);

// Checks the table once at start-up; a duplicate name is an error text.
std::optional<std::string> validate_command_table();

// The reply to an argument that does not read.
std::string invalid_args_text(std::string_view name, const ArgumentError& error);

// A table's entries by name, built once.
template <class Context>
class CommandIndex {
 public:
  explicit CommandIndex(std::span<const TableEntry<Context>> table) {
    for (const auto& entry : table) {
      if (!by_name_.emplace(entry.name, &entry).second && !duplicate_) duplicate_ = std::string(entry.name);
    }
  }
  const TableEntry<Context>* find(std::string_view name) const {
    auto found = by_name_.find(name);
    return found == by_name_.end() ? nullptr : found->second;
  }
  // The first name the table holds twice.
  const std::optional<std::string>& duplicate() const { return duplicate_; }

 private:
  std::unordered_map<std::string_view, const TableEntry<Context>*> by_name_;
  std::optional<std::string> duplicate_;
};

// Runs one handler of a table: the one place where whatever a handler throws becomes its
// reply. Nullopt when the table has no such name (each caller words that itself).
template <class Context>
std::optional<CommandReply> dispatch_in(const CommandIndex<Context>& index, std::string_view name, const Json& args,
                                        Context& context) {
  const TableEntry<Context>* entry = index.find(name);
  if (entry == nullptr) return std::nullopt;
  try {
    return entry->handler(CommandArgs(name, args), context);
  } catch (const ArgumentError& error) {
    return CommandReply{false, Json(invalid_args_text(name, error))};
  } catch (const std::exception& error) {
    return CommandReply{false, Json(std::string(error.what()))};
  } catch (...) {
    return CommandReply{false, Json("Command " + std::string(name) + " failed with an unknown error")};
  }
}

}  // namespace ov
