/*
 * Injects a page script into the top frame of the embedded interface's pages at document end. The
 * script template's placeholder is first replaced with the user settings path, and the script is
 * then registered with the content manager.
 */
#include "settings_notice.h"

#include <nlohmann/json.hpp>
#include <string>

#include "settings_file.h"

namespace quoril {

void add_settings_notice(WebKitUserContentManager* manager, const char* app_origin) {
  std::string source(settings_notice_script_template());
  const std::string placeholder = "@SETTINGS_PATH@";
  // Dumping the path as a JSON string yields a quoted, escaped string literal, so quotes or
  // backslashes in the path cannot break the surrounding script.
  source.replace(source.find(placeholder), placeholder.size(),
                 nlohmann::json(user_settings_path(g_get_user_config_dir()).string()).dump());
  const std::string pages = std::string(app_origin) + "/*";
  const char* allow[] = {pages.c_str(), nullptr};
  // At document end: the page's settings.js has run by then.
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, allow, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace quoril
