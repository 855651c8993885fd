// Feeds arbitrary text to the library record readers, as the interface's arguments of
// db_upsert_part, db_import_rows and db_upsert_material. Text that is not JSON is
// dropped here, as the command bridge would refuse it before any command runs.
#include <cstddef>
#include <cstdint>

#include "db/library_records.h"
#include "core/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ov::Json value = ov::Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  auto part = ov::db::read_part_record_input(value);
  auto rows = ov::db::read_part_record_inputs(value);
  auto material = ov::db::read_material_input(value);
  // A reader answers a record or a text, never an empty error.
  if ((!part && part.error().empty()) || (!rows && rows.error().empty()) ||
      (!material && material.error().empty()))
    __builtin_trap();
  return 0;
}
