// The window's module (program_launch.h), where the program and the platform meet: checks
// the command table, builds the compiled-in context on a thread with a large stack, then
// runs the desktop (src/platform) with the window "main" over the program's side of it
// (ProgramWindow, src/main) until it closes. Every start-up failure prints its message and ends the process with 101.
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>

#include "app_context.h"
#include "assets/asset_table.h"
#include "byte_transfers.h"
#include "byte_uploads.h"
#include "command_table.h"
#include "command_worker.h"
#include "core/atomic_file.h"
#include "core/os_error.h"
#include "db/db_state.h"
#include "dispatcher.h"
#include "platform/desktop_app.h"
#include "program_launch.h"
#include "program_window.h"
#include "settings/data_dir.h"
#include "settings/log_file.h"
#include "settings/settings_file.h"
#include "settings/settings_view.h"
#include "single_instance.h"
#include "update/update_check.h"

namespace {

constexpr int kStartupFailureExit = 101;
constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
// How long the closing program waits for the commands still running.
constexpr auto kExitPatience = std::chrono::milliseconds(800);

[[noreturn]] void fail_start(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(kStartupFailureExit);
}

struct ContextJob {
  const ov::AssetTable* assets = nullptr;
  std::optional<ov::Result<ov::AppContext>> result;
};

void* build_context_job(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  job->result.emplace(ov::build_app_context(*job->assets));
  return nullptr;
}

// The context is built on its own thread with an 8 MiB stack; the main thread waits.
ov::AppContext build_context_on_thread(const ov::AssetTable& assets) {
  ContextJob job{&assets, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  int created = pthread_create(&thread, &attributes, build_context_job, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) fail_start("unable to create thread with 8MiB stack: " + ov::os_error_text(created));
  pthread_setname_np(thread, "ov-context");
  pthread_join(thread, nullptr);
  if (!job.result || !*job.result)
    fail_start("the generated application context failed during creation: " +
               (job.result ? job.result->error() : std::string("no context")));
  return std::move(job.result->value());
}

std::optional<ov::LibraryTakeoverProblem> library_left_behind(const ov::ProgramLaunch& launch) {
  if (!launch.library_left_behind) return std::nullopt;
  return ov::LibraryTakeoverProblem{launch.library_earlier_file, launch.library_data_file, launch.library_copy_failure};
}

std::optional<ov::SingleInstance> adopt_instance(const ov::ProgramLaunch& launch) {
  if (launch.instance_lock_fd < 0) return std::nullopt;
  return ov::SingleInstance::adopt({launch.instance_lock_fd, launch.instance_listen_fd,
                                    launch.instance_socket_path ? launch.instance_socket_path : ""});
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ov_run_program(const ov::ProgramLaunch& launch) {
  static_assert(std::is_same_v<decltype(&ov_run_program), ov::RunProgram>);
  // The launcher's claim: later starts ask this program for its window.
  std::optional<ov::SingleInstance> instance = adopt_instance(launch);
  // Where a rewrite in place of a file whose folder takes no new file keeps its journal;
  // then what saves cut short (a crash, a kill) left in the data folder and beside the
  // recent projects: temporary files go, and the journals of rewrites in place finish them
  // or go.
  const std::filesystem::path data_dir = ov::resolve_data_dir();
  ov::set_journal_folder(data_dir / std::string(ov::kJournalFolderName));
  ov::sweep_stale_temporary_files(data_dir);
  ov::sweep_stale_temporary_files(data_dir / std::string(ov::kThermalModelsFolderName));
  ov::sweep_stale_temporary_files(data_dir / std::string(ov::kJournalFolderName));
  ov::sweep_recent_project_folders();
  // A damaged settings file or workspace index is set aside now, so that the page's first
  // notice can say so.
  ov::set_aside_damaged_records();

  // The library database: one state for the process, pointed at "ostravane.db" in the
  // database folder (which also brings the data folder up to date from the earlier one).
  // Nothing is opened here; the first library command opens it.
  ov::db::DbState db_state((ov::resolve_database_dir() / std::string(ov::kDatabaseFileName)).native());
  // A library still in the earlier folder: the log and every library command say so, and no
  // empty library is made in its place before the next start tries again.
  if (auto left_behind = library_left_behind(launch)) {
    const std::string said = ov::library_takeover_text(*left_behind);
    (void)ov::fs_append_log("warning", "[Settings] " + said);
    db_state.hold_back_creation(left_behind->data_file.native(), said);
  }

  if (auto problem = ov::validate_command_table()) fail_start(*problem);

  ov::AppContext app = build_context_on_thread(ov::embedded_assets());

  auto services = ov::platform::make_desktop_services();
  // Declared before the worker, so that no command can offer a transfer to, or claim an
  // upload from, a gone store.
  ov::ByteTransfers transfers;
  ov::ByteUploads uploads;
  ov::CommandContext commands{*services};
  commands.db = &db_state;
  commands.transfers = &transfers;
  commands.uploads = &uploads;
  const ov::update::UpdateSettings update_settings{launch.update_host, launch.update_public_key,
                                                   launch.update_web_domain, launch.update_trusted_ca_file};
  commands.update = &update_settings;
  std::stop_source closing;
  commands.closing = closing.get_token();
  // Three queues: a check waiting on the network holds no library command or save, a STEP
  // export of minutes holds no save, and the other way round.
  ov::CommandWorker disk_worker(*services);
  ov::CommandWorker network_worker(*services);
  ov::CommandWorker export_worker(*services);
  commands.worker = &disk_worker;
  commands.network_worker = &network_worker;
  commands.export_worker = &export_worker;

  // The program's side of the window: its page's bridge, files and downloads.
  ov::ProgramWindow window(app, commands);
  auto ran = ov::platform::run_desktop(window.setup(), instance ? &*instance : nullptr);

  // The window is gone. First the lock and the socket, so that a start from now on opens
  // its own window; then a request under way is cancelled and the workers get a moment
  // to end. A job that does not end in that moment (a disk that does not answer) does
  // not hold the process: it ends without waiting for it. The library and every saved
  // file are written so that an end at any point leaves them whole.
  instance.reset();
  closing.request_stop();
  const auto deadline = std::chrono::steady_clock::now() + kExitPatience;
  auto patience_left = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
  };
  // A save under way gets the patience before an export does.
  const bool network_ended = network_worker.stop(patience_left());
  const bool disk_ended = disk_worker.stop(patience_left());
  const bool export_ended = export_worker.stop(patience_left());

  if (!ran) {
    const auto& error = ran.error();
    if (error.stage == ov::platform::DesktopFailure::kWindow) fail_start("Failed to setup app: " + error.text);
    fail_start("error while running the application: " + error.text);
  }
  if (!network_ended || !export_ended || !disk_ended) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}
