// The program in two parts: a small launcher (src/app/app_main.cpp) that needs no window library,
// so that a second start hands over to the running program and ends before any of them
// would load; and the window's module (ostravane-program.so: GTK, WebKit, the command
// table), which the launcher loads and runs once it knows it is the first start.
#pragma once

#include <string_view>

namespace ov {

inline constexpr std::string_view kProgramModuleFileName = "ostravane-program.so";
inline constexpr std::string_view kProgramModuleEntryName = "ov_run_program";

// What the launcher hands over. Plain values only: the two parts are linked apart.
struct ProgramLaunch {
  // The single-instance claim the launcher holds (-1 and null when it could not claim).
  int instance_lock_fd = -1;
  int instance_listen_fd = -1;
  const char* instance_socket_path = nullptr;
  // A library the data folder's takeover could not bring over (LibraryTakeoverProblem).
  bool library_left_behind = false;
  const char* library_earlier_file = "";
  const char* library_data_file = "";
  const char* library_copy_failure = "";
  // The update check's build settings (CMake cache variables OV_UPDATE_*).
  const char* update_host = "";
  const char* update_public_key = "";
  const char* update_web_domain = "";
  const char* update_trusted_ca_file = "";
};

// The module's entry: runs the window until it closes and answers the process's exit
// code; a start-up failure prints its message and ends the process with 101 itself.
using RunProgram = int (*)(const ProgramLaunch& launch);

}  // namespace ov
