// The program's entry, the launcher (program_launch.h): a start claims the program's one
// instance for this user; a later start hands over to the running program, which brings
// its window forward, and ends before any window library is loaded. The first start loads
// the window's module and runs it. A failure to load it prints why and ends with 101.
#include <cstdio>
#include <optional>
#include <string>

#include "core/program_modules.h"
#include "program_launch.h"
#include "settings/data_dir.h"
#include "single_instance.h"

// The update check's build settings (CMake cache variables OV_UPDATE_*).
#ifndef OV_UPDATE_HOST
#define OV_UPDATE_HOST ""
#endif
#ifndef OV_UPDATE_PUBLIC_KEY
#define OV_UPDATE_PUBLIC_KEY ""
#endif
#ifndef OV_UPDATE_WEB_DOMAIN
#define OV_UPDATE_WEB_DOMAIN ""
#endif
#ifndef OV_UPDATE_TRUSTED_CA_FILE
#define OV_UPDATE_TRUSTED_CA_FILE ""
#endif

namespace {

constexpr int kStartupFailureExit = 101;

}  // namespace

int main() {
  // The data folder first: the one-time takeover of the earlier one, and again the copy of
  // a library that an earlier start could not bring over.
  const std::optional<ov::LibraryTakeoverProblem> library_left_behind = ov::take_over_data_dir();

  // A second start hands over to the running program, which brings its window forward.
  std::optional<ov::SingleInstance> instance;
  if (auto claimed = ov::SingleInstance::claim(ov::resolve_data_dir())) {
    if (claimed->role() == ov::SingleInstance::Role::kAnotherIsRunning) return 0;
    instance.emplace(std::move(*claimed));
  }

  auto entry = ov::program_module_entry(ov::kProgramModuleFileName, ov::kProgramModuleEntryName);
  if (!entry) {
    std::fprintf(stderr, "%s\n", entry.error().c_str());
    return kStartupFailureExit;
  }
  ov::SingleInstance::Held held;
  if (instance) held = instance->release();
  ov::ProgramLaunch launch;
  launch.instance_lock_fd = held.lock_fd;
  launch.instance_listen_fd = held.listen_fd;
  launch.instance_socket_path = held.socket_path.c_str();
  if (library_left_behind) {
    launch.library_left_behind = true;
    launch.library_earlier_file = library_left_behind->earlier_file.c_str();
    launch.library_data_file = library_left_behind->data_file.c_str();
    launch.library_copy_failure = library_left_behind->reason.c_str();
  }
  launch.update_host = OV_UPDATE_HOST;
  launch.update_public_key = OV_UPDATE_PUBLIC_KEY;
  launch.update_web_domain = OV_UPDATE_WEB_DOMAIN;
  launch.update_trusted_ca_file = OV_UPDATE_TRUSTED_CA_FILE;
  return reinterpret_cast<ov::RunProgram>(*entry)(launch);
}
