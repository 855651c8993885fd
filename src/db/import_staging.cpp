#include "db/import_staging.h"

#include <iterator>
#include <utility>

#include "core/command_args.h"
#include "db/library_store.h"

namespace ov::db {

Result<ImportPiece> read_import_piece(const Json& value) {
  if (!value.is_object()) return fail(invalid_type(value, "struct ImportPiece"));
  ImportPiece piece;
  auto id = value.find("importId");
  if (id == value.end()) return fail(missing_field("importId"));
  auto id_text = read_string(*id);
  if (!id_text) return fail(id_text.error());
  if (id_text->empty()) return fail(std::string("the import id must not be empty"));
  piece.import_id = std::move(*id_text);
  if (auto abort = value.find("abort"); abort != value.end() && !abort->is_null()) {
    if (!abort->is_boolean()) return fail(invalid_type(*abort, "a boolean"));
    piece.abort = abort->get<bool>();
  }
  if (piece.abort) return piece;
  for (auto [key, field] : {std::pair{"index", &piece.index}, std::pair{"count", &piece.count}}) {
    auto found = value.find(key);
    if (found == value.end()) return fail(missing_field(key));
    auto number = read_i64(*found);
    if (!number) return fail(number.error());
    *field = *number;
  }
  if (piece.count < 1 || piece.count > ImportStaging::kMaxPieces)
    return fail("an import has 1 to " + std::to_string(ImportStaging::kMaxPieces) + " pieces, not " +
                std::to_string(piece.count));
  if (piece.index < 0 || piece.index >= piece.count)
    return fail("piece " + std::to_string(piece.index) + " is not one of the import's " +
                std::to_string(piece.count) + " pieces");
  return piece;
}

std::list<ImportStaging::Staged>::iterator ImportStaging::find(const std::string& id) {
  for (auto it = imports_.begin(); it != imports_.end(); ++it)
    if (it->id == id) return it;
  return imports_.end();
}

void ImportStaging::drop_stale(Clock::time_point now) {
  std::erase_if(imports_, [&](const Staged& s) { return now - s.touched > kStaleAfter; });
}

std::size_t ImportStaging::waiting() {
  std::lock_guard lock(mutex_);
  return imports_.size();
}

Result<PieceOutcome> ImportStaging::add(DbState& state, const ImportPiece& piece, std::vector<PartRecordInput> rows,
                                        Clock::time_point now) {
  std::vector<PartRecordInput> all;
  {
    std::lock_guard lock(mutex_);
    drop_stale(now);
    auto it = find(piece.import_id);
    if (piece.abort) {
      if (it != imports_.end()) imports_.erase(it);
      return PieceOutcome{};
    }
    const std::string named = "The import " + piece.import_id;
    if (piece.index == 0) {
      // A first piece begins the import afresh, whatever was waiting under its id.
      if (it != imports_.end()) imports_.erase(it);
      while (imports_.size() >= kMaxImports) imports_.erase(imports_.begin());
      imports_.push_back(Staged{piece.import_id, piece.count, 0, now, {}});
      it = std::prev(imports_.end());
    } else if (it == imports_.end()) {
      return fail(named + " is not under way: it was finished, abandoned or never begun");
    } else if (piece.count != it->count || piece.index != it->next) {
      std::string expected = "expected piece " + std::to_string(it->next) + " of " + std::to_string(it->count);
      imports_.erase(it);
      return fail(named + " " + expected + ", not piece " + std::to_string(piece.index) + " of " +
                  std::to_string(piece.count) + "; nothing was imported");
    }
    if (rows.size() > kMaxRowsPerImport - it->rows.size()) {
      imports_.erase(it);
      return fail(named + " holds more than " + std::to_string(kMaxRowsPerImport) + " rows; nothing was imported");
    }
    it->rows.reserve(it->rows.size() + rows.size());
    for (auto& row : rows) it->rows.push_back(std::move(row));
    it->next += 1;
    it->touched = now;
    if (it->next < it->count) return PieceOutcome{it->rows.size(), std::nullopt};
    all = std::move(it->rows);
    imports_.erase(it);
  }
  // The last piece: every row in one transaction, outside the lock.
  auto imported = import_rows(state, all);
  if (!imported) return fail(imported.error());
  return PieceOutcome{all.size(), std::move(*imported)};
}

}  // namespace ov::db
