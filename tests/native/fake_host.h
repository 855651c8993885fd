// A host that records what the bodies asked of it and answers what the test set.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_services.h"

namespace ov::testing {

class FakeHost : public HostServices {
 public:
  std::optional<std::string> pick_file(const DialogRequest& request) override {
    dialogs.push_back(request);
    if (throw_from_dialog) throw std::runtime_error("dialog exploded");
    return dialog_answer;
  }
  Status<> open_with_default_handler(const std::string& target) override {
    opened.push_back(target);
    if (open_error) return fail(*open_error);
    return kDone;
  }
  std::optional<std::string> user_downloads_dir() override { return downloads; }

  std::vector<DialogRequest> dialogs;
  std::optional<std::string> dialog_answer;
  bool throw_from_dialog = false;
  std::vector<std::string> opened;
  std::optional<std::string> open_error;
  std::optional<std::string> downloads;
};

}  // namespace ov::testing
