// The one thread that runs the commands whose work can take long (the library, with a
// database another program may hold). Jobs run one at a time in the order they came;
// each answer goes back to the main loop through the host, so the window keeps drawing
// and other commands are answered meanwhile.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "command_table.h"
#include "host_services.h"

namespace ov {

class CommandWorker {
 public:
  explicit CommandWorker(HostServices& host);
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;
  // Lets the running job finish; jobs still queued are dropped unanswered.
  ~CommandWorker();

  using Work = std::function<CommandReply()>;
  using Deliver = std::function<void(CommandReply)>;
  // Runs `work` on the worker thread, then `deliver` with its reply on the main loop.
  void submit(Work work, Deliver deliver);

 private:
  struct Job {
    Work work;
    Deliver deliver;
  };
  void run();

  HostServices& host_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace ov
