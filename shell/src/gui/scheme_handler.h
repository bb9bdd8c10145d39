#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "asset_table.h"

namespace quoril {

inline constexpr const char* kAppScheme = "quoril";
inline constexpr const char* kAppOrigin = "quoril://app";

// Serves the embedded interface on quoril://app/. The scheme counts as secure (so the page
// gets a secure context) and may make CORS requests to the messaging service.
void register_app_scheme(WebKitWebContext* context, const AssetTable& assets);

}  // namespace quoril
