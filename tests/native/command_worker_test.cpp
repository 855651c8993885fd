// Library commands on the command worker, through the page bridge, with the fake host
// standing in for the main loop.
#include "command_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

#include "db/db_state.h"
#include "db/library_store.h"
#include "db_fixture.h"
#include "dispatcher.h"
#include "fake_host.h"
#include "loopback_https.h"
#include "page_bridge.h"
#include "step_read_back.h"
#include "temp_dir.h"
#include "update/update_check.h"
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

// A job that holds its worker until the test lets it go, then answers "ran".
class HeldJob {
 public:
  CommandWorker::Work work() {
    return [this] {
      std::unique_lock lock(mutex_);
      started_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_; });
      return CommandReply{true, Json("ran")};
    };
  }
  void wait_until_started() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return started_; });
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false, released_ = false;
};

// An export under way holds the export's worker alone: the page's save of the project
// asked meanwhile is written and answered at once, and the next export waits for the one
// under way (it runs on that worker, not on the disk's).
TEST_F(CommandWorkerTest, ASaveIsWrittenWhileAnExportRuns) {
  CommandWorker export_worker{host};
  context.export_worker = &export_worker;
  HeldJob export_under_way;
  export_worker.submit(export_under_way.work(), [](CommandReply) {});
  export_under_way.wait_until_started();

  const Json project = {
      {"parts", {{"CHIP", {{"lengthMm", 2}, {"widthMm", 1}, {"heightMm", 0.5}}}}},
      {"instances", {{"U1", {{"partId", "CHIP"}, {"x", 10}, {"y", 10}, {"rotation", 0}, {"side", "TOP"}}}}},
      {"board",
       {{"outlineLoops", Json::parse(R"([[{"x":0,"y":0,"id":0},{"x":40,"y":0,"id":0},{"x":40,"y":30,"id":0}]])")},
        {"thicknessMm", 1.6}}},
      {"metadata", {{"sourceFileName", "board.emn"}}}};
  const std::string step_path = dir / "board.step", project_path = dir / "board.ovproj";
  auto exported = send("export_step_solid_from_project", {{"project", project}, {"outputPath", step_path}});
  auto saved = send("fs_write_text_file", {{"path", project_path}, {"content", R"({"saved": true})"}});
  host.wait_for_posted(1);
  host.run_posted();
  ASSERT_TRUE(saved->has_value()) << "the save waited for the export";
  EXPECT_TRUE((*saved)->ok) << (*saved)->text();
  EXPECT_EQ(testing::read_file(project_path), R"({"saved": true})");
  EXPECT_FALSE(exported->has_value()) << "the export ran beside the one under way";
  EXPECT_FALSE(std::filesystem::exists(step_path));

  export_under_way.release();
  host.wait_for_posted(2);
  host.run_posted();
  ASSERT_TRUE(exported->has_value());
  EXPECT_TRUE((*exported)->ok) << (*exported)->text();
  EXPECT_EQ(testing::read_step_solids(step_path).size(), 2u);
}

TEST_F(CommandWorkerTest, AtStopEveryCallIsAnsweredOnce) {
  HeldJob running;
  std::vector<std::string> answers;
  auto record = [&answers](CommandReply reply) { answers.push_back(reply.value.get<std::string>()); };
  worker.submit(running.work(), record);
  running.wait_until_started();
  worker.submit([] { return CommandReply{true, Json("queued")}; }, record);
  worker.submit([] { return CommandReply{true, Json("queued")}; }, record);

  // The running job does not end in time: the queued calls are answered all the same.
  EXPECT_FALSE(worker.stop(std::chrono::milliseconds(50)));
  EXPECT_EQ(answers, (std::vector<std::string>(2, std::string(kProgramClosingText))));
  running.release();
  // Once it ends, its answer comes from stop() itself: the main loop runs no more.
  EXPECT_TRUE(worker.stop(std::chrono::seconds(30)));
  EXPECT_EQ(answers.back(), "ran");
  EXPECT_EQ(answers.size(), 3u);
  host.run_posted();
  EXPECT_EQ(answers.size(), 3u) << "an answer was delivered twice";
  // A call after the end is answered at once.
  worker.submit([] { return CommandReply{true, Json("late")}; }, record);
  EXPECT_EQ(answers.back(), kProgramClosingText);
}

// The update check against a loopback host that holds every request until released.
class StalledCheckTest : public CommandWorkerTest {
 protected:
  void SetUp() override {
    CommandWorkerTest::SetUp();
    testing::write_file(dir / "ca.pem", certificates.ca_pem);
    settings = {server.host(), "MCowBQYDK2VwAyEAGX9rI+FshTLGq8g4+s1ep4m+DHaykgM0A5v6iz02jWE=", "www.dravonk.cn",
                dir / "ca.pem"};
    context.update = &settings;
    context.network_worker = &network_worker;
    context.closing = closing.get_token();
  }
  void TearDown() override { release_server(); }
  void release_server() {
    {
      std::lock_guard lock(mutex);
      released = true;
    }
    changed.notify_all();
  }
  void wait_for_requests(int count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return requests >= count; });
  }

  std::mutex mutex;
  std::condition_variable changed;
  int requests = 0;
  bool released = false;
  testing::TestCertificates certificates = testing::make_test_certificates();
  testing::LoopbackHttpsServer server{certificates, [this](const testing::SeenRequest&) {
                                        std::unique_lock lock(mutex);
                                        ++requests;
                                        changed.notify_all();
                                        changed.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
                                        return testing::HttpAnswer{404, {}, ""};
                                      }};
  update::UpdateSettings settings;
  std::stop_source closing;
  CommandWorker network_worker{host};
};

TEST_F(StalledCheckTest, LibraryCommandsAreAnsweredWhileACheckWaits) {
  auto check = send("update_check_latest");
  wait_for_requests(1);
  auto parts = send("db_get_parts");
  host.wait_for_posted(1);
  host.run_posted();
  ASSERT_TRUE(parts->has_value()) << "the library command waited for the network";
  EXPECT_TRUE((*parts)->ok) << (*parts)->text();
  EXPECT_FALSE(check->has_value());

  release_server();
  host.wait_for_posted(1);
  host.run_posted();
  ASSERT_TRUE(check->has_value());
  EXPECT_EQ((*check)->value["code"], "RELEASE_NOT_FOUND");
}

TEST_F(StalledCheckTest, ACheckAskedAgainWhileOneWaitsJoinsIt) {
  auto first = send("update_check_latest", {{"channel", nullptr}});
  wait_for_requests(1);
  auto second = send("update_check_latest", {{"channel", nullptr}});
  auto third = send("update_check_latest", {{"channel", nullptr}});
  release_server();
  host.wait_for_posted(1);
  host.run_posted();
  for (const auto& reply : {first, second, third}) {
    ASSERT_TRUE(reply->has_value());
    EXPECT_EQ((*reply)->value["code"], "RELEASE_NOT_FOUND");
  }
  EXPECT_EQ(server.requests().size(), 1u);

  // Once answered, the next check asks the host again.
  auto later = send("update_check_latest", {{"channel", nullptr}});
  host.wait_for_posted(1);
  host.run_posted();
  ASSERT_TRUE(later->has_value());
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(StalledCheckTest, ClosingCancelsTheRequestUnderWay) {
  auto check = send("update_check_latest");
  auto queued = send("update_check_latest", {{"channel", "beta"}});
  wait_for_requests(1);
  closing.request_stop();
  // Well within the check's own 20 s: cancelled, not timed out.
  EXPECT_TRUE(network_worker.stop(std::chrono::seconds(10)));
  ASSERT_TRUE(check->has_value());
  EXPECT_EQ((*check)->value["code"], "NETWORK_ERROR");
  EXPECT_NE((*check)->value["message"].get<std::string>().find(update::kCancelledText), std::string::npos)
      << (*check)->text();
  ASSERT_TRUE(queued->has_value());
  EXPECT_EQ((*queued)->value, kProgramClosingText);
}

TEST(CommandTable, LongCommandsRunOffTheMainLoop) {
  for (const auto& entry : command_table()) {
    const bool long_running = entry.name.starts_with("db_") || entry.name == "settings_set_db_path" ||
                              entry.name == "fs_copy_file" ||
                              entry.name == "export_step_solid_from_project" || entry.name == "update_check_latest" ||
                              entry.name == "fs_read_binary_file" || entry.name == "fs_write_text_file" ||
                              entry.name == "fs_write_binary_file" || entry.name == "fs_save_thermal_model";
    EXPECT_EQ(runs_off_main_loop(entry.name), long_running) << entry.name;
    // The network and the STEP export have queues of their own.
    EXPECT_EQ(command_thread(entry.name) == CommandThread::kNetwork, entry.name == "update_check_latest")
        << entry.name;
    EXPECT_EQ(command_thread(entry.name) == CommandThread::kExport, entry.name == "export_step_solid_from_project")
        << entry.name;
  }
  EXPECT_FALSE(runs_off_main_loop("no_such_command"));
}

}  // namespace
}  // namespace ov
