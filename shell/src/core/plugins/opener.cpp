/*
 * Builds the opener plugin, whose init script is the link-click script and whose two commands hand
 * a URL or a file's folder to the desktop. Opening a URL is checked against the per-window opener
 * rules of the router's access control. Revealing an item checks only that the path is absolute
 * and exists, then opens its parent folder as a file URI.
 */
#include <glib.h>

#include <filesystem>
#include <memory>

#include "plugins.h"

namespace quoril {

Plugin opener_plugin(Desktop& desktop) {
  return Plugin{
      "opener", std::string(link_click_script()),
      [&desktop](CommandRouter& router, const AppConfig&, PluginHost&) {
        // The access control is copied out at install time, so the URL handler does not refer back
        // to the router.
        const AccessControl acl = router.access();
        router.add("plugin:opener|open_url", sync_handler([&desktop, acl](const Call& c) {
                     auto url = string_arg(c.args, "url");
                     if (!url)
                       return Result<Json>(url.error());
                     if (!acl.opener_allows(c.window, url.value())) {
                       return Result<Json>(Error{"not allowed to open url " + url.value()});
                     }
                     auto opened = desktop.open_uri(url.value());
                     if (!opened)
                       return Result<Json>(opened.error());
                     return Result<Json>(Json(nullptr));
                   }));
        router.add("plugin:opener|reveal_item_in_dir", sync_handler([&desktop](const Call& c) {
                     auto path = string_arg(c.args, "path");
                     if (!path)
                       return Result<Json>(path.error());
                     const std::filesystem::path p(path.value());
                     std::error_code ec;
                     // If exists fails, for example on a permission error, it returns false, and
                     // the page gets the same no-such-file reply.
                     if (!p.is_absolute() || !std::filesystem::exists(p, ec)) {
                       return Result<Json>(Error{"no such file: " + path.value()});
                     }
                     // Folder names may hold spaces, '#', '%' or any other byte: the URI
                     // must carry them escaped or the file manager opens another place.
                     std::unique_ptr<char, decltype(&g_free)> uri(
                         g_filename_to_uri(p.parent_path().c_str(), nullptr, nullptr), g_free);
                     // A null result means GLib could not turn the folder path into a URI; that
                     // case is answered as an error, and nothing is opened.
                     if (!uri)
                       return Result<Json>(Error{"cannot name folder of " + path.value()});
                     auto opened = desktop.open_uri(uri.get());
                     if (!opened)
                       return Result<Json>(opened.error());
                     return Result<Json>(Json(nullptr));
                   }));
      }};
}

}  // namespace quoril
