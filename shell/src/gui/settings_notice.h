#pragma once

#include <webkit2/webkit2.h>

namespace quoril {

// Adds the page script that names the missing service settings and where they go, to pages of
// the embedded interface only (a development server brings its own settings).
void add_settings_notice(WebKitUserContentManager* manager, const char* app_origin);

}  // namespace quoril
