#pragma once

#include <optional>
#include <string_view>

#include "content_policy.h"

namespace quoril {

// What the interface will reach, read from the settings.js the shell serves: the string values
// of apiBaseUrl, releaseHostUrl and emoticonBaseUrl, whether the file is the service's JSON
// assignment or written by hand with quoted or bare keys. Without a file, or without the key,
// the interface falls back to the service on this machine, and so does the page's policy.
InterfaceOrigins settings_origins(std::optional<std::string_view> settings_js);

}  // namespace quoril
