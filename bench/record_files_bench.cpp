// The settings file and the workspace index grown far past what the program writes (300,000
// recent projects, 200,000 workspace entries, tens of MB each): a read keeps the first 20
// and 1,000 entries, reads over the others and is bound by the text's length alone. Every
// log line and every library command reads the settings file for the database folder, so
// this is what such a file costs each time until the first clean-up writes it back short.
// Aim: each read well under a second (before, the reader took half a minute).
#include <benchmark/benchmark.h>

#include <string>

#include "settings/settings_file.h"
#include "settings/workspace_index.h"

namespace ov {
namespace {

std::string settings_text(std::size_t recent) {
  std::string text = "{\n  \"database_path\": null,\n  \"active_project_path\": null,\n  \"recent_projects\": [";
  for (std::size_t i = 0; i < recent; ++i)
    text += std::string(i ? "," : "") + "\n    {\n      \"path\": \"/home/u/projects/board_" + std::to_string(i) +
            ".ovproj\",\n      \"name\": \"board_" + std::to_string(i) + ".ovproj\",\n      \"lastOpenedAt\": \"" +
            std::to_string(1700000000000 + i) + "\"\n    }";
  return text + "\n  ]\n}";
}

std::string workspace_text(std::size_t entries) {
  std::string text = "{\n  \"projects\": [";
  for (std::size_t i = 0; i < entries; ++i)
    text += std::string(i ? "," : "") + "\n    {\n      \"path\": \"/home/u/projects/board_" + std::to_string(i) +
            ".ovproj\",\n      \"name\": \"board_" + std::to_string(i) + ".ovproj\",\n      \"lastOpenedAt\": \"" +
            std::to_string(1700000000000 + i) +
            "\",\n      \"lastSavedAt\": null,\n      \"sourceFormat\": \"idf\",\n      \"notes\": null,\n      "
            "\"tags\": []\n    }";
  return text + "\n  ]\n}";
}

void BM_ReadSettingsOf300kRecentProjects(benchmark::State& state) {
  const std::string text = settings_text(300000);
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  for (auto _ : state) {
    auto read = parse_settings(text);
    if (!read || read->recent_projects.size() != kMaxRecentProjects) state.SkipWithError("not read");
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_ReadSettingsOf300kRecentProjects)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadWorkspaceOf200kProjects(benchmark::State& state) {
  const std::string text = workspace_text(200000);
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  for (auto _ : state) {
    auto read = parse_workspace(text);
    if (!read || read->size() != kMaxWorkspaceProjectsRead) state.SkipWithError("not read");
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_ReadWorkspaceOf200kProjects)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ov
