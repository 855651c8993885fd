// Folders of the current user, as the system reports them.
#pragma once

#include <optional>
#include <string>

namespace ov {

// $HOME when set and not empty, else the home folder of the password database.
std::optional<std::string> user_profile_dir();

}  // namespace ov
