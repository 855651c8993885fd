#include "db/busy_budget.h"

#include <algorithm>
#include <array>
#include <thread>

namespace ov::db {
namespace {

// Pauses between tries, growing as SQLite's own handler's do, then 50 ms each.
constexpr std::array<int, 8> kPausesMs = {1, 2, 5, 10, 15, 20, 25, 25};
constexpr int kLaterPauseMs = 50;

}  // namespace

BusyBudget::BusyBudget(BusyTimes times)
    : BusyBudget(
          times, [] { return Clock::now(); },
          [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }) {}

BusyBudget::BusyBudget(BusyTimes times, std::function<Clock::time_point()> now, Sleep sleep)
    : times_(times), now_(std::move(now)), sleep_(std::move(sleep)) {}

void BusyBudget::begin_command() {
  ran_out_ = false;
  deadline_ = now_() + (still_busy_ ? times_.recheck : times_.budget);
}

void BusyBudget::end_command() { still_busy_ = ran_out_; }

bool BusyBudget::wait_again(int attempts) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - now_());
  if (left.count() <= 0) {
    ran_out_ = true;
    return false;
  }
  const int pause = attempts >= 0 && static_cast<std::size_t>(attempts) < kPausesMs.size()
                        ? kPausesMs[static_cast<std::size_t>(attempts)]
                        : kLaterPauseMs;
  sleep_(std::min(left, std::chrono::milliseconds(pause)));
  return true;
}

int BusyBudget::on_busy(void* budget, int attempts) {
  return static_cast<BusyBudget*>(budget)->wait_again(attempts) ? 1 : 0;
}

}  // namespace ov::db
