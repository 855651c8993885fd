// The real HostServices on a Linux desktop: GTK's native file chooser, GIO's default
// handlers and GLib's user folders.
#pragma once

#include "host/host_services.h"

namespace ov::platform {

class DesktopServices final : public HostServices {
 public:
  std::optional<std::string> pick_file(const DialogRequest& request) override;
  Status<> open_with_default_handler(const std::string& target) override;
  std::optional<std::string> user_downloads_dir() override;
  void post_to_main_loop(std::function<void()> task) override;
};

}  // namespace ov::platform
