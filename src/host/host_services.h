// What command bodies need of the desktop around them. The real implementation lives in
// src/platform (GTK and GIO); tests hand in a fake, so no body needs a display.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace ov {

struct DialogRequest {
  enum class Kind { kOpen, kSave };
  Kind kind = Kind::kOpen;
  std::string filter_name;
  std::vector<std::string> extensions;  // without the dot; the first is the default
  std::string title;
  std::optional<std::string> preset_name;   // save dialogs only
  std::optional<std::string> start_folder;  // only when it exists
};

class HostServices {
 public:
  virtual ~HostServices() = default;
  // Shows a native dialog and waits for it; nullopt when cancelled or when it failed.
  virtual std::optional<std::string> pick_file(const DialogRequest& request) = 0;
  // Hands a local path or an http(s) address to the desktop's default handler, without
  // a shell. Fails with the system's error text.
  virtual Status<> open_with_default_handler(const std::string& target) = 0;
  // The user's Downloads folder as the desktop reports it, when it reports one.
  virtual std::optional<std::string> user_downloads_dir() = 0;
  // Runs `task` on the main loop, soon; callable from any thread.
  virtual void post_to_main_loop(std::function<void()> task) = 0;
};

}  // namespace ov
