// A host that records what the bodies asked of it and answers what the test set.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host_services.h"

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
  // Tasks wait here until the test runs them, as they would wait for the main loop.
  void post_to_main_loop(std::function<void()> task) override {
    {
      std::lock_guard lock(posted_mutex_);
      posted_.push_back(std::move(task));
    }
    posted_changed_.notify_all();
  }
  void wait_for_posted(std::size_t count) {
    std::unique_lock lock(posted_mutex_);
    posted_changed_.wait(lock, [&] { return posted_.size() >= count; });
  }
  std::size_t posted_count() {
    std::lock_guard lock(posted_mutex_);
    return posted_.size();
  }
  void run_posted() {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(posted_mutex_);
      tasks.swap(posted_);
    }
    for (auto& task : tasks) task();
  }

  std::vector<DialogRequest> dialogs;
  std::optional<std::string> dialog_answer;
  bool throw_from_dialog = false;
  std::vector<std::string> opened;
  std::optional<std::string> open_error;
  std::optional<std::string> downloads;

 private:
  std::mutex posted_mutex_;
  std::condition_variable posted_changed_;
  std::vector<std::function<void()>> posted_;
};

}  // namespace ov::testing
