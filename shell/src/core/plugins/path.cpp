/*
 * Registers path commands that work on strings; only resolve reads the working directory. List
 * arguments go through paths_arg and single paths through on_path. Joined results are lexically
 * normalized, which never follows links or checks that anything exists.
 */
#include <filesystem>

#include "plugins.h"

namespace quoril {
namespace {

namespace fs = std::filesystem;

Result<std::vector<std::string>> paths_arg(const Json& args) {
  auto paths = arg<Json::array_t>(args, "paths");
  if (!paths)
    return paths.error();
  std::vector<std::string> out;
  for (const auto& p : paths.value()) {
    // One non-string element rejects the whole list; for example ["a", 1] fails.
    if (!p.is_string())
      return Error{"'paths' must hold strings only"};
    out.push_back(p.get<std::string>());
  }
  return out;
}

// Applies `f` to the string argument `path`.
template <typename F>
Handler on_path(F f) {
  return sync_handler([f](const Call& c) -> Result<Json> {
    auto path = string_arg(c.args, "path");
    if (!path)
      return path.error();
    return f(fs::path(path.value()));
  });
}

}  // namespace

void install_path_commands(CommandRouter& router, const StandardDirs& dirs) {
  // dirs is captured by value, so the set of named directories is fixed at install time.
  router.add("plugin:path|resolve_directory", sync_handler([dirs](const Call& c) -> Result<Json> {
               auto name = string_arg(c.args, "directory");
               if (!name)
                 return name.error();
               const auto it = dirs.find(name.value());
               if (it == dirs.end())
                 return Error{"unknown directory " + name.value()};
               auto sub = optional_arg<std::string>(c.args, "path", "");
               if (!sub)
                 return sub.error();
               fs::path base(it->second);
               // An empty or absent sub-path leaves the base as it is. An absolute sub-path
               // replaces it through operator/=, so base "/home/u" with "/etc" gives "/etc".
               if (!sub.value().empty())
                 base /= sub.value();
               return Json(base.lexically_normal().string());
             }));
  router.add("plugin:path|join", sync_handler([](const Call& c) -> Result<Json> {
               auto parts = paths_arg(c.args);
               if (!parts)
                 return parts.error();
               fs::path joined;
               // An absolute element discards everything before it, so ["a", "/b", "c"] gives
               // "/b/c"; an empty list gives an empty string.
               for (const auto& p : parts.value())
                 joined /= p;
               return Json(joined.lexically_normal().string());
             }));
  router.add("plugin:path|resolve", sync_handler([](const Call& c) -> Result<Json> {
               auto parts = paths_arg(c.args);
               if (!parts)
                 return parts.error();
               std::error_code ec;
               // If the working directory cannot be read, resolved starts empty and the result
               // stays relative.
               fs::path resolved = fs::current_path(ec);
               for (const auto& p : parts.value())
                 resolved /= p;
               return Json(resolved.lexically_normal().string());
             }));
  router.add("plugin:path|normalize",
             on_path([](const fs::path& p) { return Json(p.lexically_normal().string()); }));
  router.add("plugin:path|dirname",
             on_path([](const fs::path& p) { return Json(p.parent_path().string()); }));
  router.add("plugin:path|basename",
             on_path([](const fs::path& p) { return Json(p.filename().string()); }));
  router.add("plugin:path|is_absolute",
             on_path([](const fs::path& p) { return Json(p.is_absolute()); }));
  router.add("plugin:path|extname", on_path([](const fs::path& p) -> Result<Json> {
               if (!p.has_extension())
                 return Error{"path has no extension"};
               // substr(1) drops the leading dot, so "a/b.tar.gz" answers "gz".
               return Json(p.extension().string().substr(1));
             }));
}

}  // namespace quoril
