// Every native command the interface can call. Each entry reads its arguments in order
// (the first that fails ends the call) and hands them to the body in its subsystem.
#include "command_table.h"

#include <array>

#include "byte_transfers.h"
#include "db/db_path_change.h"
#include "db/db_state.h"
#include "db/library_store.h"
#include "file_commands.h"
#include "payload_argument.h"
#include "app_identity.h"
#include "file_dialogs.h"
#include "settings/json_file.h"
#include "settings/log_file.h"
#include "settings/settings_file.h"
#include "settings/settings_view.h"
#include "settings/thermal_models.h"
#include "settings/workspace_index.h"
#include "update/update_check.h"
#include "step_export_loader.h"

namespace ov {
namespace {

using Args = CommandArgs;
using Ctx = CommandContext;

// Library commands run on the registered database state; without one they answer this.
template <class Body>
CommandReply with_db(Ctx& context, Body&& body) {
  if (context.db == nullptr) return {false, Json("The library database is not available")};
  return answer(body(*context.db));
}

// The part list as one line of JSON text per record, held for one transfer: the page
// takes the bytes and reads them a few thousand lines at a time, so neither the bridge's
// message nor the page's script thread carries the whole list as one value. An empty list
// is answered as it is: a transfer of nothing would cost the page a round trip.
Result<Json> part_list_transfer(db::DbState& state, const std::optional<std::string>& q, ByteTransfers& transfers) {
  std::string lines;
  auto count = db::list_parts_json_lines(state, q, lines);
  if (!count) return fail(count.error());
  if (*count == 0) return Json::array();
  const auto size = lines.size();
  auto token = transfers.offer(std::move(lines));
  if (!token) return fail(token.error());
  return Json{{"url", transfer_address(*token)}, {"byteLength", size}, {"recordLines", *count}};
}

// One piece of an import sent in pieces: the rows staged so far, or after the last piece the
// import's result; an abort answers null.
Result<Json> import_piece(db::DbState& state, const db::ImportPiece& piece, std::vector<db::PartRecordInput> rows) {
  auto outcome = state.import_staging().add(state, piece, std::move(rows));
  if (!outcome) return fail(outcome.error());
  if (piece.abort) return Json(nullptr);
  if (outcome->result) return Json(*outcome->result);
  return Json{{"staged", outcome->staged}};
}

// A piece whose rows do not read ends its import: the rows already staged never land alone.
void abandon_import_on_bad_piece(const CommandArgs& a, Ctx& c) {
  if (c.db == nullptr) return;
  try {
    auto piece = a.optional_custom<db::ImportPiece>("piece", db::read_import_piece);
    if (!piece) return;
    piece->abort = true;
    (void)c.db->import_staging().add(*c.db, *piece, {});
  } catch (const ArgumentError&) {
  }
}

// The stored parts of a long list of part numbers (a workbook import's lookup of its Rja
// values) go out as JSON lines for one transfer, as the part list does; a short one as a list.
constexpr std::size_t kBatchTransferFrom = 1000;

Result<Json> batch_transfer(db::DbState& state, const std::vector<std::string>& part_numbers, ByteTransfers& transfers) {
  auto records = db::batch_get_parts(state, part_numbers);
  if (!records) return fail(records.error());
  if (records->size() < kBatchTransferFrom) return Json(*records);
  std::string lines;
  for (const auto& record : *records) {
    db::append_part_record_json(lines, record);
    lines.push_back('\n');
  }
  const auto size = lines.size();
  auto token = transfers.offer(std::move(lines));
  if (!token) return fail(token.error());
  return Json{{"url", transfer_address(*token)}, {"byteLength", size}, {"recordLines", records->size()}};
}

// File contents given inline (base64 text, a list of byte values) or as an upload.
Payload file_bytes(const Args& a, Ctx& c, std::string_view key) {
  return a.custom<Payload>(key, [&](const Json& v) { return read_file_bytes_argument(v, c.uploads); });
}

constexpr CommandEntry kCommands[] = {
    // Library database (src/db).
    {"db_get_parts",
     [](const Args& a, Ctx& c) {
       auto q = a.optional_text("q");
       if (c.transfers == nullptr) return with_db(c, [&](db::DbState& s) { return db::list_parts(s, q); });
       return with_db(c, [&](db::DbState& s) { return part_list_transfer(s, q, *c.transfers); });
     },
     kOffMainLoop},
    {"db_upsert_part",
     [](const Args& a, Ctx& c) {
       auto part = a.custom<db::PartRecordInput>("part", db::read_part_record_input);
       return with_db(c, [&](db::DbState& s) { return db::upsert_part(s, part); });
     },
     kOffMainLoop},
    {"db_delete_part",
     [](const Args& a, Ctx& c) {
       auto part_number = a.text("partNumber");
       return with_db(c, [&](db::DbState& s) { return db::delete_part(s, part_number); });
     },
     kOffMainLoop},
    {"db_batch_get_parts",
     [](const Args& a, Ctx& c) {
       auto part_numbers = a.texts("partNumbers");
       if (c.transfers == nullptr) return with_db(c, [&](db::DbState& s) { return db::batch_get_parts(s, part_numbers); });
       return with_db(c, [&](db::DbState& s) { return batch_transfer(s, part_numbers, *c.transfers); });
     },
     kOffMainLoop},
    {"db_import_rows",
     [](const Args& a, Ctx& c) {
       std::vector<db::PartRecordInput> rows;
       try {
         rows = a.custom<std::vector<db::PartRecordInput>>("rows", db::read_part_record_inputs);
       } catch (const ArgumentError&) {
         abandon_import_on_bad_piece(a, c);
         throw;
       }
       auto piece = a.optional_custom<db::ImportPiece>("piece", db::read_import_piece);
       if (!piece) return with_db(c, [&](db::DbState& s) { return db::import_rows(s, rows); });
       return with_db(c, [&](db::DbState& s) { return import_piece(s, *piece, std::move(rows)); });
     },
     kOffMainLoop},
    {"db_get_materials",
     [](const Args& a, Ctx& c) {
       auto q = a.optional_text("q");
       return with_db(c, [&](db::DbState& s) { return db::list_materials(s, q); });
     },
     kOffMainLoop},
    {"db_upsert_material",
     [](const Args& a, Ctx& c) {
       auto material = a.custom<db::MaterialInput>("material", db::read_material_input);
       return with_db(c, [&](db::DbState& s) { return db::upsert_material(s, material); });
     },
     kOffMainLoop},
    {"db_delete_material",
     [](const Args& a, Ctx& c) {
       auto id = a.integer("id");
       return with_db(c, [&](db::DbState& s) { return db::delete_material(s, id); });
     },
     kOffMainLoop},
    {"settings_set_db_path",
     [](const Args& a, Ctx& c) {
       auto path = a.optional_path("path");
       return with_db(c, [&](db::DbState& s) { return db::settings_set_db_path(s, path); });
     },
     kOffMainLoop},

    // Settings, workspace index, log and thermal-model store (src/settings).
    {"settings_get", [](const Args&, Ctx&) { return answer(settings_get()); }},
    {"settings_take_set_aside_notes", [](const Args&, Ctx&) { return answer(take_set_aside_notes()); }},
    {"settings_touch_recent_project",
     [](const Args& a, Ctx&) { return answer(settings_touch_recent_project(a.path("path"))); }},
    {"settings_set_active_project_path",
     [](const Args& a, Ctx&) { return answer(settings_set_active_project_path(a.optional_path("path"))); }},
    {"workspace_touch_project",
     [](const Args& a, Ctx&) {
       auto path = a.path("path");
       auto reason = a.custom<WorkspaceProjectTouchReason>("reason", read_touch_reason);
       return answer(touch_workspace_project(path, reason));
     }},
    {"workspace_remove_project",
     [](const Args& a, Ctx&) { return answer(remove_workspace_project(a.path("path"))); }},
    {"workspace_update_project_metadata",
     [](const Args& a, Ctx&) {
       auto path = a.path("path");
       auto source_format = a.optional_text("sourceFormat");
       auto notes = a.optional_text("notes");
       auto tags = a.texts("tags");
       return answer(update_workspace_metadata(path, source_format, notes, tags));
     }},
    {"workspace_update_project_source_format",
     [](const Args& a, Ctx&) {
       auto path = a.path("path");
       auto source_format = a.optional_text("sourceFormat");
       return answer(update_workspace_source_format(path, source_format));
     }},
    {"workspace_list_projects", [](const Args&, Ctx&) { return answer(workspace_list_projects()); }},
    {"fs_append_log",
     [](const Args& a, Ctx& c) {
       auto level = a.text("level");
       // A long message comes as an upload; claiming it maps it, and only its head is written.
       auto message = a.custom<Payload>("message", [&](const Json& v) { return read_text_argument(v, c.uploads); });
       return answer(fs_append_log(level, message.bytes()));
     }},
    {"fs_save_thermal_model",
     [](const Args& a, Ctx& c) {
       auto file_name = a.text("fileName");
       auto data = file_bytes(a, c, "data");
       return answer(fs_save_thermal_model(file_name, data.bytes()));
     },
     kOffMainLoop},

    // Files and folders.
    {"fs_path_exists", [](const Args& a, Ctx&) { return answer(fs_path_exists(a.path("path"))); }},
    {"fs_read_text_file", [](const Args& a, Ctx&) { return answer(fs_read_text_file(a.path("path"))); }},
    {"fs_read_binary_file",
     [](const Args& a, Ctx& c) {
       auto path = a.path("path");
       if (c.transfers == nullptr) return answer(fs_read_binary_file_base64(path));
       return answer(fs_read_binary_file_transfer(path, *c.transfers));
     },
     kOffMainLoop},
    {"fs_write_text_file",
     [](const Args& a, Ctx& c) {
       auto path = a.path("path");
       auto content = a.custom<Payload>("content", [&](const Json& v) { return read_text_argument(v, c.uploads); });
       return answer(fs_write_text_file(path, content.bytes()));
     },
     kOffMainLoop},
    {"fs_write_binary_file",
     [](const Args& a, Ctx& c) {
       auto path = a.path("path");
       auto data = file_bytes(a, c, "data");
       return answer(fs_write_binary_file(path, data.bytes()));
     },
     kOffMainLoop},
    // A copy of up to a gigabyte runs off the main loop, as the reads do.
    {"fs_copy_file",
     [](const Args& a, Ctx&) {
       auto source = a.path("sourcePath");
       auto dest = a.path("destPath");
       return answer(fs_copy_file(source, dest));
     },
     kOffMainLoop},
    {"fs_move_file",
     [](const Args& a, Ctx&) {
       auto source = a.path("sourcePath");
       auto dest = a.path("destPath");
       return answer(fs_move_file(source, dest));
     }},
    {"fs_delete_file", [](const Args& a, Ctx&) { return answer(fs_delete_file(a.path("path"))); }},
    {"fs_get_downloads_dir", [](const Args&, Ctx& c) { return answer(fs_get_downloads_dir(c.host)); }},
    {"fs_open_folder",
     [](const Args& a, Ctx& c) { return answer(fs_open_folder(c.host, a.path("path"))); }},
    {"fs_open_path", [](const Args& a, Ctx& c) { return answer(fs_open_path(c.host, a.path("path"))); }},

    // File dialogs: a path, or null when cancelled.
    {"fs_pick_emn_file", [](const Args&, Ctx& c) { return answer(fs_pick_emn_file(c.host)); }},
    {"fs_pick_emp_file", [](const Args&, Ctx& c) { return answer(fs_pick_emp_file(c.host)); }},
    {"fs_pick_ovproj_file", [](const Args&, Ctx& c) { return answer(fs_pick_ovproj_file(c.host)); }},
    {"fs_pick_ovproj_save_path",
     [](const Args& a, Ctx& c) {
       return answer(fs_pick_ovproj_save_path(c.host, a.path("defaultFileName")));
     }},
    {"fs_pick_png_save_path",
     [](const Args& a, Ctx& c) {
       auto name = a.path("defaultFileName");
       auto initial_dir = a.optional_path("initialDir");
       return answer(fs_pick_png_save_path(c.host, name, initial_dir));
     }},
    {"fs_pick_excel_save_path",
     [](const Args& a, Ctx& c) {
       auto name = a.path("defaultFileName");
       auto purpose = a.optional_custom<ExcelSavePurpose>("purpose", read_excel_save_purpose);
       return answer(fs_pick_excel_save_path(c.host, name, purpose.value_or(ExcelSavePurpose::kTemplate)));
     }},
    {"fs_pick_step_save_path",
     [](const Args& a, Ctx& c) {
       return answer(fs_pick_step_save_path(c.host, a.path("defaultFileName")));
     }},

    // Model export (src/step_export, a module loaded at the first export) and update check (src/update).
    {"export_step_solid_from_project",
     [](const Args& a, Ctx& c) {
       auto project = a.custom<Json>("project", [&](const Json& v) { return read_json_argument(v, c.uploads); });
       auto output_path = a.path("outputPath");
       // What the export leaves out goes to the log file, where the user can look it up.
       auto log = [](std::string_view message) { (void)fs_append_log("warning", "[STEP] " + std::string(message)); };
       return answer(export_step_solid_through_module(project, output_path, log));
     },
     kExport},
    {"update_check_latest",
     [](const Args& a, Ctx& c) -> CommandReply {
       auto channel = a.optional_text("channel");
       static const update::UpdateSettings kNoSettings;
       auto outcome =
           update::update_check_latest(channel, kProductVersion, c.update ? *c.update : kNoSettings, c.closing);
       // Its failure is the {code, message} object itself, not a text.
       if (!outcome) return {false, update::to_json(outcome.error())};
       return {true, update::to_json(*outcome)};
     },
     kNetwork},
};

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

}  // namespace ov
