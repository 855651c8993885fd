// Library commands on the command worker, through the page bridge, with the fake host
// standing in for the main loop.
#include "command_worker.h"

#include <gtest/gtest.h>

#include <optional>

#include "db/db_state.h"
#include "db/library_store.h"
#include "db_fixture.h"
#include "dispatcher.h"
#include "fake_host.h"
#include "page_bridge.h"
#include "window_grants.h"

namespace ov {
namespace {

class NoWindow : public WindowOperations {
 public:
  void minimize() override {}
  void toggle_maximize() override {}
  void close() override {}
  void start_dragging() override {}
  bool is_maximized() override { return false; }
};

const std::string kKey(64, 'k');
const std::string kPage = "ostravane://localhost/";

class CommandWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context.db = &state;
    context.worker = &worker;
  }
  // Sends one message; the answer lands in the returned slot when it is delivered.
  std::shared_ptr<std::optional<CommandReply>> send(std::string cmd, Json args = Json::object(),
                                                    std::string key = kKey) {
    auto slot = std::make_shared<std::optional<CommandReply>>();
    Json message = {{"key", std::move(key)}, {"cmd", std::move(cmd)}, {"args", std::move(args)}};
    answer_page_message_later(message, kPage, session, window, context,
                              [slot](CommandReply reply) { *slot = std::move(reply); });
    return slot;
  }
  std::string db_file() const { return dir / "lib/ostravane.db"; }

  testing::TempDir dir;
  testing::FakeHost host;
  db::DbState state{dir / "lib/ostravane.db"};
  CommandWorker worker{host};
  CommandContext context{host};
  NoWindow window;
  BridgeSession session{kKey, &main_window_grants(), {}};
};

TEST_F(CommandWorkerTest, ALockedLibraryKeepsThePageAnswered) {
  ASSERT_TRUE(state.ensure_connection());
  // Another program holds the library in a write transaction.
  auto other = testing::open_raw(db_file());
  ASSERT_TRUE(db::execute(other.get(), "BEGIN IMMEDIATE; INSERT INTO parts (part_number) VALUES ('OTHER')"));

  auto write = send("db_upsert_part", {{"part", {{"partNumber", "MINE"}}}});
  auto other_command = send("fs_path_exists", {{"path", "/"}});
  ASSERT_TRUE(other_command->has_value()) << "a command of the main loop waited for the library";
  EXPECT_EQ((*other_command)->value, Json(true));
  EXPECT_FALSE(write->has_value());
  EXPECT_EQ(host.posted_count(), 0u);

  ASSERT_TRUE(db::execute(other.get(), "COMMIT"));
  host.wait_for_posted(1);
  host.run_posted();
  ASSERT_TRUE(write->has_value());
  EXPECT_TRUE((*write)->ok) << (*write)->text();
  EXPECT_EQ(testing::column_texts(db_file(), "SELECT part_number FROM parts ORDER BY part_number"),
            (std::vector<std::string>{"MINE", "OTHER"}));
}

TEST_F(CommandWorkerTest, AnOpenThatNeedsNoWriteReadsALockedLibrary) {
  ASSERT_TRUE(state.ensure_connection());
  auto other = testing::open_raw(db_file());
  ASSERT_TRUE(db::execute(other.get(), "BEGIN IMMEDIATE; INSERT INTO parts (part_number) VALUES ('UNSEEN')"));
  // A second program's first library command opens the file while the write is open.
  db::DbState second(db_file());
  auto materials = db::list_materials(second, std::nullopt);
  ASSERT_TRUE(materials.ok()) << materials.error();
  EXPECT_EQ(materials->size(), 10u);
  ASSERT_TRUE(db::execute(other.get(), "ROLLBACK"));
}

TEST_F(CommandWorkerTest, RunsLibraryCommandsOneAtATimeInOrder) {
  std::vector<std::shared_ptr<std::optional<CommandReply>>> replies;
  for (const char* number : {"A", "B", "C"})
    replies.push_back(send("db_upsert_part", {{"part", {{"partNumber", number}}}}));
  replies.push_back(send("db_get_parts"));
  host.wait_for_posted(replies.size());
  host.run_posted();
  for (const auto& reply : replies) ASSERT_TRUE(reply->has_value() && (*reply)->ok);
  EXPECT_EQ(replies.back()->value().value.size(), 3u);
}

TEST_F(CommandWorkerTest, RefusalsAndMainLoopCommandsAreAnsweredAtOnce) {
  auto refused = send("db_get_parts", Json::object(), std::string(64, 'x'));
  ASSERT_TRUE(refused->has_value());
  EXPECT_EQ((*refused)->value, "Command db_get_parts not allowed by ACL");
  context.worker = nullptr;
  auto in_place = send("db_get_parts");
  ASSERT_TRUE(in_place->has_value());
  EXPECT_TRUE((*in_place)->ok);
  EXPECT_EQ(host.posted_count(), 0u);
}

TEST(CommandTable, LongCommandsRunOffTheMainLoop) {
  for (const auto& entry : command_table()) {
    const bool long_running = entry.name.starts_with("db_") || entry.name == "settings_set_db_path" ||
                              entry.name == "export_step_solid_from_project" || entry.name == "update_check_latest" ||
                              entry.name == "fs_read_binary_file";
    EXPECT_EQ(runs_off_main_loop(entry.name), long_running) << entry.name;
  }
  EXPECT_FALSE(runs_off_main_loop("no_such_command"));
}

}  // namespace
}  // namespace ov
