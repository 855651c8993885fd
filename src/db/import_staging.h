// A workbook import sent in pieces: the page sends its rows a few thousand at a time, so no
// one message carries the whole list, and the import stays all or nothing. The pieces of
// one import wait here under the import's id; the last piece writes every row in one
// transaction. A piece out of order, a piece that does not read, or a failing write drops
// the import, so the library never holds part of it. An import left unfinished is dropped
// once it has had no piece for kStaleAfter, and a new import beyond kMaxImports drops the
// one that waited longest.
#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "db/library_records.h"

namespace ov::db {

class DbState;

// Where one piece belongs: `index` of `count` (0 to count - 1) of the import `import_id`;
// `abort` drops the import instead.
struct ImportPiece {
  std::string import_id;
  std::int64_t index = 0;
  std::int64_t count = 1;
  bool abort = false;
};

// Reads `{importId, index, count}` or `{importId, abort: true}`.
Result<ImportPiece> read_import_piece(const Json& value);

// What a piece answers: the rows waiting so far, or, after the last piece, the import's result.
struct PieceOutcome {
  std::uint64_t staged = 0;
  std::optional<ImportResult> result;
};

class ImportStaging {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::minutes kStaleAfter{10};
  static constexpr std::size_t kMaxImports = 4;
  static constexpr std::size_t kMaxRowsPerImport = 2'000'000;
  static constexpr std::int64_t kMaxPieces = 100'000;

  // Adds `rows` to the import; the last piece writes them all through `state`.
  Result<PieceOutcome> add(DbState& state, const ImportPiece& piece, std::vector<PartRecordInput> rows,
                           Clock::time_point now = Clock::now());
  // How many imports are waiting (for tests).
  std::size_t waiting();

 private:
  struct Staged {
    std::string id;
    std::int64_t count = 0;
    std::int64_t next = 0;
    Clock::time_point touched;
    std::vector<PartRecordInput> rows;
  };
  void drop_stale(Clock::time_point now);
  std::list<Staged>::iterator find(const std::string& id);

  std::mutex mutex_;
  std::list<Staged> imports_;
};

}  // namespace ov::db
