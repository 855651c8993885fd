// A 50 MB archive read through fs_read_binary_file, native half. The program answers with a
// one-time transfer (the file read and held for one fetch of its own scheme); the whole road
// to the bytes in the page is timed in the real window by the desktop probe (desktop_bridge).
// The base64 answer, used where no transfers can be offered, is measured beside it; its page
// half is interface/bench/binaryRead.bench.ts. Aim: the whole road under 1 s.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/json.h"
#include "byte_transfers.h"
#include "file_commands.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

fs::path write_archive_file() {
  std::string pattern = (fs::temp_directory_path() / "ov-read-bench-XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  const fs::path file = folder / "archive.tgz";
  {
    std::string bytes(50u << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>((i * 2654435761u) >> 24);
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  return file;
}

void BM_ReadBinaryFileTransfer50MB(benchmark::State& state) {
  const fs::path file = write_archive_file();
  ByteTransfers transfers;
  for (auto _ : state) {
    auto answer = fs_read_binary_file_transfer(file.string(), transfers);
    std::string reply = Json{{"ok", true}, {"value", std::move(*answer)}}.dump();
    benchmark::DoNotOptimize(reply.data());
    state.PauseTiming();
    transfers.drop_lapsed(ByteTransfers::Clock::now() + kTransferLifetime);
    state.ResumeTiming();
  }
  fs::remove_all(file.parent_path());
}
BENCHMARK(BM_ReadBinaryFileTransfer50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadBinaryFileBase64_50MB(benchmark::State& state) {
  const fs::path file = write_archive_file();
  for (auto _ : state) benchmark::DoNotOptimize(fs_read_binary_file_base64(file.string()));
  fs::remove_all(file.parent_path());
}
BENCHMARK(BM_ReadBinaryFileBase64_50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadBinaryFileReply50MB(benchmark::State& state) {
  const fs::path file = write_archive_file();
  for (auto _ : state) {
    auto text = fs_read_binary_file_base64(file.string());
    std::string reply = Json{{"ok", true}, {"value", std::move(*text)}}.dump();
    benchmark::DoNotOptimize(reply.data());
  }
  fs::remove_all(file.parent_path());
}
BENCHMARK(BM_ReadBinaryFileReply50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ov
