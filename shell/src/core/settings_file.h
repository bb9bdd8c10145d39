#pragma once

#include <optional>
#include <string>

namespace quoril {

// The deployment's settings.js for the interface: the file named by `env_path` when set,
// else `<config_dir>/QuorilIM/settings.js` when present. nullopt means "use the embedded one".
std::optional<std::string> read_settings_override(const char* env_path,
                                                  const std::string& config_dir);

}  // namespace quoril
