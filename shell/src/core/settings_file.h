#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quoril {

// The deployment's settings.js for the interface: the file named by `env_path` when set,
// else `<config_dir>/QuorilIM/settings.js` when present. nullopt means "use the embedded one".
std::optional<std::string> read_settings_override(const char* env_path,
                                                  const std::string& config_dir);

// Where a user puts the deployment's settings.js: <config_dir>/QuorilIM/settings.js.
std::filesystem::path user_settings_path(const std::string& config_dir);

// Page script that tells the user when the interface has no service settings; @SETTINGS_PATH@
// stands for the JSON string of user_settings_path().
std::string_view settings_notice_script_template();

}  // namespace quoril
