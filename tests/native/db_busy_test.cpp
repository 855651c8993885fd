// A library that another program holds locked: one command waits at most its budget in
// all, and the commands after it do not each wait again while the library stays locked.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "db/busy_budget.h"
#include "db/db_state.h"
#include "db/library_store.h"
#include "db_fixture.h"

namespace ov::db {
namespace {

using namespace std::chrono_literals;
using Clock = BusyBudget::Clock;

// A budget on a clock that moves only when the budget sleeps.
struct FakeTime {
  Clock::time_point now{};
  std::chrono::milliseconds slept{0};
  BusyBudget budget{BusyTimes{5000ms, 50ms}, [this] { return now; },
                    [this](std::chrono::milliseconds pause) {
                      now += pause;
                      slept += pause;
                    }};

  // One statement that finds the library locked until its wait is spent; the attempts it made.
  int statement_waits_out() {
    int attempts = 0;
    while (budget.wait_again(attempts)) ++attempts;
    return attempts;
  }
  std::chrono::milliseconds command_waits_out(int statements) {
    slept = 0ms;
    budget.begin_command();
    for (int i = 0; i < statements; ++i) statement_waits_out();
    budget.end_command();
    return slept;
  }
};

TEST(BusyBudget, OneCommandWaitsItsBudgetOnceOverAllItsStatements) {
  FakeTime time;
  // The open's schema check, its write and the query each find the library locked.
  EXPECT_EQ(time.command_waits_out(3), 5000ms);
  EXPECT_TRUE(time.budget.library_was_busy());
}

TEST(BusyBudget, WhileTheLibraryStaysLockedLaterCommandsOnlyLookAgain) {
  FakeTime time;
  EXPECT_EQ(time.command_waits_out(1), 5000ms);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(time.command_waits_out(2), 50ms) << i;
  // A command that gets through ends it: the next one has its whole budget again.
  time.budget.begin_command();
  EXPECT_TRUE(time.budget.wait_again(0));
  time.budget.end_command();
  EXPECT_FALSE(time.budget.library_was_busy());
  EXPECT_EQ(time.command_waits_out(1), 5000ms);
}

class LockedLibrary : public testing::DbTest {
 protected:
  // Another program holds the library with an exclusive lock: nobody reads or writes it.
  void lock_it() {
    ASSERT_TRUE(state_.ensure_connection());
    other_ = testing::open_raw(db_path());
    ASSERT_TRUE(execute(other_.get(), "BEGIN EXCLUSIVE"));
  }
  void unlock_it() { ASSERT_TRUE(execute(other_.get(), "COMMIT")); }
  Connection other_;
};

TEST_F(LockedLibrary, CommandsSayItIsLockedAndGoOnOnceItIsFree) {
  DbState state(db_path(), BusyTimes{300ms, 20ms});
  lock_it();
  for (int i = 0; i < 3; ++i) {
    auto listed = list_parts(state, std::nullopt);
    ASSERT_FALSE(listed) << i;
    EXPECT_EQ(listed.error(), "database is locked") << i;
    EXPECT_TRUE(state.library_was_busy()) << i;
  }
  PartRecordInput part;
  part.part_number = "MINE";
  EXPECT_EQ(upsert_part(state, part).error(), "database is locked");
  unlock_it();
  ASSERT_TRUE(upsert_part(state, part));
  EXPECT_FALSE(state.library_was_busy());
  EXPECT_EQ(list_parts(state, std::nullopt)->size(), 1u);
}

// The first command of a program opens the library: that open waits within the command's
// one budget too, and an open that fails leaves nothing held for the next command.
TEST_F(LockedLibrary, AnOpenWaitsWithinTheSameBudget) {
  lock_it();
  DbState fresh(db_path(), BusyTimes{300ms, 20ms});
  auto listed = list_parts(fresh, std::nullopt);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(), "database is locked");
  EXPECT_TRUE(fresh.library_was_busy());
  unlock_it();
  EXPECT_TRUE(list_parts(fresh, std::nullopt));
  EXPECT_FALSE(fresh.library_was_busy());
}

}  // namespace
}  // namespace ov::db
