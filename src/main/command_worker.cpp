#include "command_worker.h"

namespace ov {
namespace {

CommandReply closing_reply() { return {false, Json(std::string(kProgramClosingText))}; }

}  // namespace

void CommandWorker::Outbox::deliver_all() {
  std::vector<std::pair<Deliver, CommandReply>> taken;
  {
    std::lock_guard lock(mutex);
    taken.swap(answers);
  }
  for (auto& [deliver, reply] : taken) deliver(std::move(reply));
}

CommandWorker::CommandWorker(HostServices& host) : host_(host), thread_([this] { run(); }) {}

CommandWorker::~CommandWorker() {
  if (!stopped_) (void)stop(std::chrono::milliseconds::max());
  if (thread_.joinable()) thread_.join();
}

void CommandWorker::submit(Work work, Deliver deliver) {
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  job->delivers.push_back(std::move(deliver));
  enqueue(std::move(job));
}

void CommandWorker::submit_shared(std::string key, Work work, Deliver deliver) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      auto same = [&](const std::shared_ptr<Job>& job) { return job && !key.empty() && job->key == key; };
      if (same(running_)) {
        running_->delivers.push_back(std::move(deliver));
        return;
      }
      for (auto& waiting : jobs_) {
        if (same(waiting)) {
          waiting->delivers.push_back(std::move(deliver));
          return;
        }
      }
    }
  }
  auto job = std::make_shared<Job>();
  job->key = std::move(key);
  job->work = std::move(work);
  job->delivers.push_back(std::move(deliver));
  enqueue(std::move(job));
}

void CommandWorker::enqueue(std::shared_ptr<Job> job) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      jobs_.push_back(std::move(job));
      wake_.notify_one();
      return;
    }
  }
  // Too late for the worker: the program is closing.
  for (auto& deliver : job->delivers) deliver(closing_reply());
}

bool CommandWorker::stop(std::chrono::milliseconds patience) {
  std::deque<std::shared_ptr<Job>> queued;
  bool ended;
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    queued.swap(jobs_);
    wake_.notify_all();
    auto idle = [this] { return running_ == nullptr; };
    if (patience == std::chrono::milliseconds::max()) {
      job_done_.wait(lock, idle);
      ended = true;
    } else {
      ended = job_done_.wait_for(lock, patience, idle);
    }
  }
  for (auto& job : queued)
    for (auto& deliver : job->delivers) deliver(closing_reply());
  if (!ended) return false;
  thread_.join();
  stopped_ = true;
  // The answers whose hand-over the main loop will never run.
  outbox_->deliver_all();
  return true;
}

void CommandWorker::run() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      running_ = job;
    }
    CommandReply reply = job->work();
    {
      std::lock_guard lock(mutex_);
      {
        std::lock_guard out(outbox_->mutex);
        for (auto& deliver : job->delivers) outbox_->answers.emplace_back(std::move(deliver), reply);
      }
      job->delivers.clear();
      running_.reset();
    }
    job_done_.notify_all();
    host_.post_to_main_loop([outbox = outbox_] { outbox->deliver_all(); });
  }
}

}  // namespace ov
