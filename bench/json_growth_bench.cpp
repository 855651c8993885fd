// Growth of the native JSON readers with the keys of one object: a page message whose
// arguments hold n keys, the settings file and a workspace entry with n keys the record does
// not have, the project document of the STEP export with n instances, and the update
// manifest with a list of n objects. Each reader is timed at n and at 16n in the same run
// (best of three) and the ratio printed: 16 for a reader that grows linearly (somewhat more
// where the larger text no longer fits the processor's caches), 256 for one that grows with
// the square of the keys. The machine reference (10^7 integer additions, ms) is measured in
// the same run. Aim: every ratio under 32.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "host/page_protocol.h"
#include "machine_reference.h"
#include "project/project_payload.h"
#include "settings/settings_file.h"
#include "settings/workspace_index.h"
#include "update/canonical_json.h"

namespace ov {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// `"k0": 0, "k1": 1, ...`: n members the readers do not know.
std::string unknown_members(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += ", \"k" + std::to_string(i) + "\": " + std::to_string(i);
  return text;
}

std::string message_text(std::size_t keys) {
  return R"({"cmd": "fs_append_log", "callId": 1, "args": {"level": "info", "message": "m")" +
         unknown_members(keys) + "}}";
}

std::string settings_text(std::size_t keys) {
  return R"({"database_path": null, "active_project_path": null, "recent_projects": [])" + unknown_members(keys) +
         "}";
}

std::string workspace_text(std::size_t keys) {
  return R"({"projects": [{"path": "/home/u/a.ovproj", "name": "a.ovproj")" + unknown_members(keys) + "}]}";
}

std::string project_text(std::size_t instances) {
  std::string text = R"({"parts": {"P": {"lengthMm": 1, "widthMm": 1, "heightMm": 1}}, "instances": {)";
  for (std::size_t i = 0; i < instances; ++i)
    text += std::string(i ? ", " : "") + "\"R" + std::to_string(i) + R"(": {"partId": "P", "x": )" +
            std::to_string(i % 1000) + R"(, "y": 1, "rotation": 0, "side": "TOP"})";
  return text + R"(}, "board": {"outlineLoops": [], "thicknessMm": 1.6}})";
}

// The best of three reads of the text, in ms; a read that fails stops the benchmark.
double best_read_ms(benchmark::State& state, const std::string& text,
                    const std::function<bool(const std::string&)>& read) {
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    auto start = Clock::now();
    if (!read(text)) state.SkipWithError("not read");
    double took = ms_since(start);
    best = run == 0 ? took : std::min(best, took);
  }
  return best;
}

void measure_growth(benchmark::State& state, std::size_t n, const std::function<std::string(std::size_t)>& text_of,
                    const std::function<bool(const std::string&)>& read) {
  const std::string small = text_of(n);
  const std::string large = text_of(16 * n);
  for (auto _ : state) {
    state.counters["n"] = static_cast<double>(n);
    state.counters["KB_16n"] = static_cast<double>(large.size()) / 1e3;
    const double at_n = best_read_ms(state, small, read);
    const double at_16n = best_read_ms(state, large, read);
    state.counters["ms_n"] = at_n;
    state.counters["ms_16n"] = at_16n;
    state.counters["ratio"] = at_16n / std::max(at_n, 1e-6);
    state.counters["reference_ms"] = bench_support::reference_ms();
  }
}

void BM_GrowthPageMessageKeys(benchmark::State& state) {
  measure_growth(state, 5000, message_text, [](const std::string& text) { return read_page_message(text).ok(); });
}
BENCHMARK(BM_GrowthPageMessageKeys)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GrowthSettingsUnknownKeys(benchmark::State& state) {
  measure_growth(state, 10000, settings_text, [](const std::string& text) { return parse_settings(text).ok(); });
}
BENCHMARK(BM_GrowthSettingsUnknownKeys)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GrowthWorkspaceEntryKeys(benchmark::State& state) {
  measure_growth(state, 10000, workspace_text, [](const std::string& text) {
    auto read = parse_workspace(text);
    return read && read->size() == 1;
  });
}
BENCHMARK(BM_GrowthWorkspaceEntryKeys)->Unit(benchmark::kMillisecond)->Iterations(1);

// The STEP export's document as it arrives (an upload's text) and is read into the model.
void BM_GrowthProjectDocumentInstances(benchmark::State& state) {
  measure_growth(state, 5000, project_text, [](const std::string& text) {
    auto json = read_json_nested_at_most(text, kMaxArgumentDepth - 1);
    if (!json) return false;
    auto project = project::read_project_payload(*json);
    return project && !project->instances.empty();
  });
}
BENCHMARK(BM_GrowthProjectDocumentInstances)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string manifest_text(std::size_t objects) {
  std::string text = R"({"version": "0.2.0", "notes": [)";
  for (std::size_t i = 0; i < objects; ++i) text += i ? ", {}" : "{}";
  return text + "]}";
}

void BM_GrowthManifestObjects(benchmark::State& state) {
  measure_growth(state, 10000, manifest_text,
                 [](const std::string& text) { return update::read_manifest_json(text).has_value(); });
}
BENCHMARK(BM_GrowthManifestObjects)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace ov
