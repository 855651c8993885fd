// What start-up asks of the desktop: the real host services, and running the toolkit
// with the window "main" until it closes. No toolkit header leaks out of here.
#pragma once

#include <memory>
#include <string>

#include "app_context.h"
#include "command_table.h"
#include "host_services.h"
#include "single_instance.h"
#include "core/result.h"

namespace ov::platform {

std::unique_ptr<HostServices> make_desktop_services();

// Where a run of the desktop failed; each gets its own start-up message.
enum class DesktopFailure { kToolkit, kWindow };
struct DesktopError {
  DesktopFailure stage;
  std::string text;
};

// Starts the toolkit, creates the window "main" showing "/" once the event loop runs,
// and returns when the window has closed. Fails when there is no display or when the
// window cannot be created. With `instance`, a later start's request brings the window
// forward.
Status<DesktopError> run_desktop(const AppContext& app, CommandContext& commands,
                                 const SingleInstance* instance = nullptr);

}  // namespace ov::platform
