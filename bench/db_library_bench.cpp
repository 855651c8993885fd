// Library database speed: a workbook import of 10k rows, a LIKE search over 100k parts,
// one lookup of 30k part numbers. Aims: the import under 1 s, the lookup under 100 ms.
// The part-library page's import of a 10k-row workbook, native half: the rows arrive as the
// command's JSON text, are imported through the dispatcher, and the whole list goes back as
// JSON text for the refreshed page. The page's half (reading and mapping the workbook) is
// interface/bench/partWorkbook.bench.ts; the two together aim at under 2 s.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/db_state.h"
#include "db/library_store.h"
#include "dispatcher.h"
#include "host/host_services.h"
#include "library_bench_support.h"

namespace ov::db {
namespace {

using bench_support::NoHost;
using bench_support::page_row;
using bench_support::part_number;
using bench_support::ScratchFolder;

std::vector<PartRecordInput> workbook_rows(std::size_t count) {
  std::vector<PartRecordInput> rows(count);
  for (std::size_t i = 0; i < count; ++i) {
    PartRecordInput& row = rows[i];
    row.part_number = part_number(i);
    row.vendor_code = "VC" + std::to_string(i % 977);
    row.description = (i % 3 == 0 ? "Resistor 0402 " : "Capacitor 0603 ") + std::to_string(i);
    row.power = 0.05 * static_cast<double>(i % 20);
    row.rja = 120.0;
    row.rjb = 40.0;
    row.rjc = 20.0;
    row.tj_limit = 125.0;
    row.package_type = i % 2 ? "0402" : "0603";
    row.height = 0.5;
    row.material_name = "Typical Plastic Package";
  }
  return rows;
}

// One library of 100k parts, shared by the read benchmarks.
struct BigLibrary {
  BigLibrary() : state(folder.file("ostravane.db")) {
    auto imported = import_rows(state, workbook_rows(100000));
    if (!imported) throw std::runtime_error(imported.error());
  }
  ScratchFolder folder;
  DbState state;
};


// The arguments of db_import_rows as the page sends them for rows read from a workbook.
std::string import_rows_args_text(std::size_t count) {
  Json rows = Json::array();
  for (std::size_t i = 0; i < count; ++i) {
    rows.push_back(page_row(i));
  }
  return Json{{"rows", rows}}.dump();
}

BigLibrary& big_library() {
  static BigLibrary library;
  return library;
}

void BM_ImportRows10k(benchmark::State& bench) {
  const auto rows = workbook_rows(10000);
  for (auto _ : bench) {
    bench.PauseTiming();
    auto folder = std::make_unique<ScratchFolder>();
    auto state = std::make_unique<DbState>(folder->file("ostravane.db"));
    if (!state->ensure_connection()) bench.SkipWithError("open failed");
    bench.ResumeTiming();
    auto imported = import_rows(*state, rows);
    if (!imported) bench.SkipWithError(imported.error().c_str());
    benchmark::DoNotOptimize(imported);
    bench.PauseTiming();
    state.reset();
    folder.reset();
    bench.ResumeTiming();
  }
  bench.SetItemsProcessed(bench.iterations() * 10000);
}
BENCHMARK(BM_ImportRows10k)->Unit(benchmark::kMillisecond);

void BM_PageWorkbookImport10k(benchmark::State& bench) {
  const std::string args_text = import_rows_args_text(10000);
  NoHost host;
  for (auto _ : bench) {
    bench.PauseTiming();
    auto folder = std::make_unique<ScratchFolder>();
    auto state = std::make_unique<DbState>(folder->file("ostravane.db"));
    if (!state->ensure_connection()) bench.SkipWithError("open failed");
    CommandContext context{host};
    context.db = state.get();
    bench.ResumeTiming();
    CommandReply imported = dispatch_command("db_import_rows", Json::parse(args_text), context);
    if (!imported.ok) bench.SkipWithError(imported.text().c_str());
    CommandReply listed = dispatch_command("db_get_parts", Json{{"q", nullptr}}, context);
    if (!listed.ok) bench.SkipWithError(listed.text().c_str());
    std::string answer = listed.text();
    benchmark::DoNotOptimize(answer);
    bench.PauseTiming();
    state.reset();
    folder.reset();
    bench.ResumeTiming();
  }
  bench.SetItemsProcessed(bench.iterations() * 10000);
}
BENCHMARK(BM_PageWorkbookImport10k)->Unit(benchmark::kMillisecond);

void BM_SearchParts100k(benchmark::State& bench) {
  DbState& state = big_library().state;
  for (auto _ : bench) {
    auto found = list_parts(state, std::string("resistor 0402 12"));
    if (!found) bench.SkipWithError(found.error().c_str());
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SearchParts100k)->Unit(benchmark::kMillisecond);

// The whole library as the status bar and the library sync ask for it at start: the rows
// read, then the answer as the bridge sends it.
void BM_ListAllParts100k(benchmark::State& bench) {
  DbState& state = big_library().state;
  for (auto _ : bench) {
    auto found = list_parts(state, std::nullopt);
    if (!found) bench.SkipWithError(found.error().c_str());
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_ListAllParts100k)->Unit(benchmark::kMillisecond);

void BM_GetPartsAnswer100k(benchmark::State& bench) {
  DbState& state = big_library().state;
  NoHost host;
  CommandContext context{host};
  context.db = &state;
  for (auto _ : bench) {
    CommandReply listed = dispatch_command("db_get_parts", Json{{"q", nullptr}}, context);
    if (!listed.ok) bench.SkipWithError(listed.text().c_str());
    std::string answer = listed.value.dump();
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_GetPartsAnswer100k)->Unit(benchmark::kMillisecond);

// What the window's db_get_parts does instead: one JSON line per row, straight from the rows.
void BM_ListAllPartsJsonLines100k(benchmark::State& bench) {
  DbState& state = big_library().state;
  for (auto _ : bench) {
    std::string lines;
    auto count = list_parts_json_lines(state, std::nullopt, lines);
    if (!count) bench.SkipWithError(count.error().c_str());
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_ListAllPartsJsonLines100k)->Unit(benchmark::kMillisecond);

void BM_BatchGetParts30k(benchmark::State& bench) {
  DbState& state = big_library().state;
  // Two in three are in the library, one in three are not, in no particular order.
  std::vector<std::string> wanted;
  for (std::size_t i = 0; i < 30000; ++i) wanted.push_back(part_number((i * 7919) % 150000));
  for (auto _ : bench) {
    auto found = batch_get_parts(state, wanted);
    if (!found) bench.SkipWithError(found.error().c_str());
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_BatchGetParts30k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ov::db

BENCHMARK_MAIN();
