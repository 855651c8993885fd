// A thread that runs the commands whose work can take long, one queue per worker: the
// program keeps one for the disk (saves, the library, with a database another program may
// hold, the binary read), one for the network (the update check) and one for the STEP
// export, so a wait on one holds no command of another. Jobs of one worker run one at a
// time in the order they came; each answer goes back to the main loop through the host,
// so the window keeps drawing and other commands are answered meanwhile.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "command_table.h"
#include "host/host_services.h"

namespace ov {

// The answer of a call that was still waiting when the program closed.
inline constexpr std::string_view kProgramClosingText = "The program is closing";

class CommandWorker {
 public:
  explicit CommandWorker(HostServices& host);
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;
  // stop() with all the patience needed, when it was not called before.
  ~CommandWorker();

  // A job's work; it does not throw (dispatch_command, the one catch site, never does).
  using Work = std::function<CommandReply()>;
  using Deliver = std::function<void(CommandReply)>;
  // Runs `work` on the worker thread, then `deliver` with its reply on the main loop.
  void submit(Work work, Deliver deliver);
  // As submit, but while a job of the same `key` waits or runs, `deliver` joins it
  // instead: the work runs once and every caller gets its reply.
  void submit_shared(std::string key, Work work, Deliver deliver);

  // Ends the worker; called on the main loop's thread once the loop no longer runs.
  // Every call still queued is answered kProgramClosingText at once, here. The running
  // job (if any) is waited for up to `patience`: true when it ended (its answer is
  // delivered here too) and the thread is gone; false when it still runs, and the
  // caller is to end the process without waiting for it.
  bool stop(std::chrono::milliseconds patience);

 private:
  struct Job {
    std::string key;  // empty: never shared
    Work work;
    std::vector<Deliver> delivers;
  };
  // Answers made on the worker and not yet handed over; shared with the posted task
  // that hands them over, so that one may run after the worker is gone.
  struct Outbox {
    std::mutex mutex;
    std::vector<std::pair<Deliver, CommandReply>> answers;
    void deliver_all();
  };
  void enqueue(std::shared_ptr<Job> job);
  void run();

  HostServices& host_;
  std::shared_ptr<Outbox> outbox_ = std::make_shared<Outbox>();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable job_done_;
  std::deque<std::shared_ptr<Job>> jobs_;
  std::shared_ptr<Job> running_;
  bool stopping_ = false;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace ov
