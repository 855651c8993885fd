// The one table of native commands: name -> handler. A handler reads its arguments in
// order through CommandArgs and calls its body; adding a command is one entry here.
#pragma once

#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/command_args.h"
#include "host/host_services.h"
#include "host/page_protocol.h"
#include "core/json.h"
#include "core/result.h"

namespace ov {

namespace db {
class DbState;
}
namespace update {
struct UpdateSettings;
}
class CommandWorker;
class ByteTransfers;
class ByteUploads;

// Everything a handler may reach besides its arguments.
struct CommandContext {
  HostServices& host;
  // The library database state; the library commands answer an error without it.
  db::DbState* db = nullptr;
  // Where the update check asks and which key it trusts; without them it has no host
  // and no key.
  const update::UpdateSettings* update = nullptr;
  // Where the commands marked kOffMainLoop run, those marked kNetwork and those marked
  // kExport; without a worker they run in place (kNetwork and kExport ones on `worker` when
  // there is no worker of their own).
  CommandWorker* worker = nullptr;
  CommandWorker* network_worker = nullptr;
  CommandWorker* export_worker = nullptr;
  // Asked to stop when the program closes: a network request under way gives up.
  std::stop_token closing{};
  // Where file contents wait for the page to fetch them from the host's own scheme;
  // without it fs_read_binary_file answers the bytes as base64 text.
  ByteTransfers* transfers = nullptr;
  // Where the page's large contents wait for the command that names them; without it
  // every upload argument is refused.
  ByteUploads* uploads = nullptr;
};

// One row of a command table: the program's commands take a CommandContext, the shell's
// built-ins (page_bridge) a context of their own; the dispatcher serves both.
template <class Context>
using TableHandler = CommandReply (*)(const CommandArgs& args, Context& context);

// Where a command's body runs. Work that can take long runs off the main loop, one
// command at a time per queue: kOffMainLoop for the disk (saves, reads, a database another
// program holds), kNetwork for the network, kExport for the STEP export, which can take
// minutes: none waits for another, so a save asked during an export is written at once.
enum class CommandThread { kMainLoop, kOffMainLoop, kNetwork, kExport };
inline constexpr CommandThread kOffMainLoop = CommandThread::kOffMainLoop;
inline constexpr CommandThread kNetwork = CommandThread::kNetwork;
inline constexpr CommandThread kExport = CommandThread::kExport;

template <class Context>
struct TableEntry {
  std::string_view name;
  TableHandler<Context> handler;
  CommandThread thread = CommandThread::kMainLoop;
};

using CommandHandler = TableHandler<CommandContext>;
using CommandEntry = TableEntry<CommandContext>;

std::span<const CommandEntry> command_table();

// Turns a body's outcome into the reply: the value's JSON form, or the error's.
template <class T, class E>
CommandReply answer(Result<T, E> outcome) {
  if (outcome.ok()) {
    if constexpr (std::is_same_v<T, Unit>) {
      return {true, nullptr};
    } else {
      return {true, Json(std::move(*outcome))};
    }
  }
  return {false, Json(std::move(outcome.error()))};
}

template <class T>
CommandReply answer(T value) {
  return {true, Json(std::move(value))};
}

}  // namespace ov
