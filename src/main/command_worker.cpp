#include "command_worker.h"

#include <exception>
#include <memory>

namespace ov {

CommandWorker::CommandWorker(HostServices& host) : host_(host), thread_([this] { run(); }) {}

CommandWorker::~CommandWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void CommandWorker::submit(Work work, Deliver deliver) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(work), std::move(deliver)});
  }
  wake_.notify_one();
}

void CommandWorker::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    CommandReply reply;
    try {
      reply = job.work();
    } catch (const std::exception& error) {
      reply = {false, Json(std::string(error.what()))};
    } catch (...) {
      reply = {false, Json("The command failed with an unknown error")};
    }
    auto answer = std::make_shared<CommandReply>(std::move(reply));
    host_.post_to_main_loop([deliver = std::move(job.deliver), answer] { deliver(std::move(*answer)); });
  }
}

}  // namespace ov
