// The part-library page's workbook import and export of 100,000 parts, native half: what the
// host does between the page's requests. Import: the stored-Rja lookup of every part number
// (db_batch_get_parts), the rows (db_import_rows, in pieces of JSON lines) into an empty library, and
// the refreshed list answered as JSON text. Export: the whole list answered as JSON text, then the
// workbook's bytes arriving as base64 text and written (fs_write_binary_file). Lists are
// answered as the window answers them: JSON lines held for one transfer. Each command
// is parsed from the JSON text the page sends. The page's half (reading and writing the
// workbook in its worker) is interface/bench/workbook100k; the two together aim at under
// 10 s each.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "byte_transfers.h"
#include "db/db_state.h"
#include "db/library_store.h"
#include "dispatcher.h"
#include "host/host_services.h"
#include "library_bench_support.h"
#include "update/strict_base64.h"

namespace ov::db {
namespace {

constexpr std::size_t kParts = 100000;
// About the size of the page's workbook of 100,000 parts.
constexpr std::size_t kWorkbookBytes = 4'200'000;

using bench_support::NoHost;
using bench_support::page_row;
using bench_support::part_number;
using bench_support::ScratchFolder;

// The rows as the page reads them from the workbook.
Json page_rows() {
  Json rows = Json::array();
  for (std::size_t i = 0; i < kParts; ++i) {
    rows.push_back(page_row(i));
  }
  return rows;
}

CommandReply must(benchmark::State& bench, CommandReply reply) {
  if (!reply.ok) bench.SkipWithError(reply.text().c_str());
  return reply;
}

void BM_PageWorkbookImport100k(benchmark::State& bench) {
  const Json rows = page_rows();
  Json numbers = Json::array();
  for (const auto& row : rows) numbers.push_back(row["partNumber"]);
  const std::string lookup_text = Json{{"partNumbers", numbers}}.dump();
  // The rows as the page sends them: pieces of 5,000 rows as JSON lines, one row per line.
  constexpr std::size_t kPieceRows = 5000;
  const std::size_t count = (kParts + kPieceRows - 1) / kPieceRows;
  std::vector<std::string> piece_texts;
  for (std::size_t index = 0; index < count; ++index) {
    std::string lines;
    for (std::size_t i = index * kPieceRows; i < std::min(kParts, (index + 1) * kPieceRows); ++i) lines += rows[i].dump() + "\n";
    piece_texts.push_back(
        Json{{"rows", lines}, {"piece", {{"importId", "import-bench"}, {"index", index}, {"count", count}}}}.dump());
  }
  NoHost host;
  ByteTransfers transfers;
  for (auto _ : bench) {
    bench.PauseTiming();
    auto folder = std::make_unique<ScratchFolder>();
    auto state = std::make_unique<DbState>(folder->file("ostravane.db"));
    if (!state->ensure_connection()) bench.SkipWithError("open failed");
    CommandContext context{host};
    context.db = state.get();
    context.transfers = &transfers;
    bench.ResumeTiming();
    std::string stored = must(bench, dispatch_command("db_batch_get_parts", Json::parse(lookup_text), context)).text();
    std::string imported;
    for (const auto& piece_text : piece_texts)
      imported = must(bench, dispatch_command("db_import_rows", Json::parse(piece_text), context)).text();
    std::string listed = must(bench, dispatch_command("db_get_parts", Json{{"q", nullptr}}, context)).text();
    benchmark::DoNotOptimize(stored);
    benchmark::DoNotOptimize(imported);
    benchmark::DoNotOptimize(listed);
    bench.PauseTiming();
    transfers.drop_lapsed(ByteTransfers::Clock::now() + std::chrono::hours(1));
    state.reset();
    folder.reset();
    bench.ResumeTiming();
  }
  bench.SetItemsProcessed(bench.iterations() * static_cast<std::int64_t>(kParts));
}
BENCHMARK(BM_PageWorkbookImport100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PageWorkbookExport100k(benchmark::State& bench) {
  ScratchFolder folder;
  DbState state(folder.file("ostravane.db"));
  NoHost host;
  CommandContext context{host};
  context.db = &state;
  if (!dispatch_command("db_import_rows", Json{{"rows", page_rows()}}, context).ok) bench.SkipWithError("import failed");
  ByteTransfers transfers;
  context.transfers = &transfers;
  std::string workbook(kWorkbookBytes, '\0');
  for (std::size_t i = 0; i < workbook.size(); ++i) workbook[i] = static_cast<char>((i * 7919) % 251);
  const std::string write_text = Json{{"path", folder.file("Part Library.xlsx")}, {"data", update::encode_base64(workbook)}}.dump();
  for (auto _ : bench) {
    std::string listed = must(bench, dispatch_command("db_get_parts", Json{{"q", nullptr}}, context)).text();
    benchmark::DoNotOptimize(listed);
    must(bench, dispatch_command("fs_write_binary_file", Json::parse(write_text), context));
    transfers.drop_lapsed(ByteTransfers::Clock::now() + std::chrono::hours(1));
  }
  bench.SetItemsProcessed(bench.iterations() * static_cast<std::int64_t>(kParts));
}
BENCHMARK(BM_PageWorkbookExport100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ov::db
