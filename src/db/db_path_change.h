// Body of `settings_set_db_path`: moves the library to another database folder (or back
// to the data folder) and answers the settings view with a message.
#pragma once

#include <optional>
#include <string>

#include "db/db_state.h"
#include "core/json.h"
#include "core/result.h"

namespace ov::db {

inline constexpr std::string_view kDbPathUpdatedText = "Database path updated successfully";
inline constexpr std::string_view kDbPathNotAbsoluteText =
    "The database folder must be an absolute path (for example /home/me/libraries)";

// Opens the database in the new folder first; only when that works are the settings
// saved and the connection swapped. On any failure the old connection, path and
// settings stay as they were, nothing the open created stays on disk, and the failure's
// text is answered. A folder that is not absolute is refused before anything happens.
Result<Json> settings_set_db_path(DbState& state, const std::optional<std::string>& path);

}  // namespace ov::db
