// Every native command the interface can call. Each entry reads its arguments in order
// (the first that fails ends the call) and hands them to the body in its subsystem.
#include "command_table.h"

#include <array>

#include "file_commands.h"
#include "file_dialogs.h"

namespace ov {
namespace {

using Args = CommandArgs;
using Ctx = CommandContext;

constexpr CommandEntry kCommands[] = {
    // Library database (src/db).

    // Settings, workspace index, log and thermal-model store (src/settings).

    // Files and folders.
    {"fs_path_exists", [](const Args& a, Ctx&) { return answer(fs_path_exists(a.text("path"))); }},
    {"fs_read_text_file", [](const Args& a, Ctx&) { return answer(fs_read_text_file(a.text("path"))); }},
    {"fs_read_binary_file",
     [](const Args& a, Ctx&) { return answer(fs_read_binary_file(a.text("path"))); }},
    {"fs_write_text_file",
     [](const Args& a, Ctx&) {
       auto path = a.text("path");
       auto content = a.text("content");
       return answer(fs_write_text_file(path, content));
     }},
    {"fs_write_binary_file",
     [](const Args& a, Ctx&) {
       auto path = a.text("path");
       auto data = a.bytes("data");
       return answer(fs_write_binary_file(path, data));
     }},
    {"fs_copy_file",
     [](const Args& a, Ctx&) {
       auto source = a.text("sourcePath");
       auto dest = a.text("destPath");
       return answer(fs_copy_file(source, dest));
     }},
    {"fs_move_file",
     [](const Args& a, Ctx&) {
       auto source = a.text("sourcePath");
       auto dest = a.text("destPath");
       return answer(fs_move_file(source, dest));
     }},
    {"fs_delete_file", [](const Args& a, Ctx&) { return answer(fs_delete_file(a.text("path"))); }},
    {"fs_get_downloads_dir", [](const Args&, Ctx& c) { return answer(fs_get_downloads_dir(c.host)); }},
    {"fs_open_folder",
     [](const Args& a, Ctx& c) { return answer(fs_open_folder(c.host, a.text("path"))); }},
    {"fs_open_path", [](const Args& a, Ctx& c) { return answer(fs_open_path(c.host, a.text("path"))); }},

    // File dialogs: a path, or null when cancelled.
    {"fs_pick_emn_file", [](const Args&, Ctx& c) { return answer(fs_pick_emn_file(c.host)); }},
    {"fs_pick_emp_file", [](const Args&, Ctx& c) { return answer(fs_pick_emp_file(c.host)); }},
    {"fs_pick_ovproj_file", [](const Args&, Ctx& c) { return answer(fs_pick_ovproj_file(c.host)); }},
    {"fs_pick_ovproj_save_path",
     [](const Args& a, Ctx& c) {
       return answer(fs_pick_ovproj_save_path(c.host, a.text("defaultFileName")));
     }},
    {"fs_pick_png_save_path",
     [](const Args& a, Ctx& c) {
       auto name = a.text("defaultFileName");
       auto initial_dir = a.optional_text("initialDir");
       return answer(fs_pick_png_save_path(c.host, name, initial_dir));
     }},
    {"fs_pick_excel_save_path",
     [](const Args& a, Ctx& c) {
       return answer(fs_pick_excel_save_path(c.host, a.text("defaultFileName")));
     }},
    {"fs_pick_step_save_path",
     [](const Args& a, Ctx& c) {
       return answer(fs_pick_step_save_path(c.host, a.text("defaultFileName")));
     }},

    // Model export (src/step_export) and update check (src/update).
};

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

}  // namespace ov
