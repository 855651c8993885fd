// What start-up asks of the desktop: the real host services, and running the toolkit
// with the window "main" until it closes. No toolkit header leaks out of here.
#pragma once

#include <memory>
#include <string>

#include "core/result.h"
#include "host/host_services.h"
#include "host/window_host.h"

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
// window cannot be created. With `requests`, a later start's request brings the window
// forward. `setup`'s program side must outlive the run.
Status<DesktopError> run_desktop(const WindowSetup& setup, const WindowRequests* requests = nullptr);

}  // namespace ov::platform
