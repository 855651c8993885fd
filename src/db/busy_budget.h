// How long library work waits for a database file that another program holds locked.
//
// SQLite's own busy timeout counts per statement, so a command that opens the library
// (schema check, then its write) and then runs its query waited three timeouts, and every
// command queued behind it waited its own again. Here one command waits at most its budget
// in all, over every statement it runs; and once a command ran out of it, the commands
// after it only look again briefly (the recheck) until one gets through, so a queue of
// them is answered at once instead of one wait after another.
#pragma once

#include <chrono>
#include <functional>

namespace ov::db {

// The most one library command waits for a locked library, in all.
inline constexpr int kBusyTimeoutMs = 5000;

struct BusyTimes {
  std::chrono::milliseconds budget{kBusyTimeoutMs};
  std::chrono::milliseconds recheck{50};
};

class BusyBudget {
 public:
  using Clock = std::chrono::steady_clock;
  using Sleep = std::function<void(std::chrono::milliseconds)>;

  explicit BusyBudget(BusyTimes times = {});
  // With a clock and a sleep of the test's own.
  BusyBudget(BusyTimes times, std::function<Clock::time_point()> now, Sleep sleep);

  // A command starts: its whole wait from now, the budget or, while the library was still
  // locked at the end of the last command, the recheck.
  void begin_command();
  // The command ended; whether it ran out of its wait decides the next one's.
  void end_command();
  // The library was found locked again by the command under way: true to try again (after
  // a short sleep), false once its wait is spent.
  bool wait_again(int attempts);
  // Whether the last command ended because its wait was spent.
  bool library_was_busy() const { return still_busy_; }

  // The callback for sqlite3_busy_handler, with the budget as its context.
  static int on_busy(void* budget, int attempts);

 private:
  BusyTimes times_;
  std::function<Clock::time_point()> now_;
  Sleep sleep_;
  Clock::time_point deadline_{};
  bool ran_out_ = false;
  bool still_busy_ = false;
};

}  // namespace ov::db
