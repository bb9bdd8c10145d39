/*
 * Serves the site's non-API GET paths by their prefix. /settings.js is generated, /downloads/ and
 * /emoticons/ come from their own directories, /files/ from stored files with the request's range,
 * and anything else from the interface files. Each kind gets its own Cache-Control. The settings
 * script and interface replies also carry a content security policy built from the public URL.
 */
#include "http/site.hpp"

#include <nlohmann/json.hpp>
#include <string_view>

#include "http/replies.hpp"
#include "http/static_files.hpp"
#include "http/stored_files.hpp"

namespace quoril {
namespace {

constexpr std::string_view kFilesPrefix = "/files/";

HttpResponse file_reply(const std::filesystem::path& file, std::string cache_control) {
  HttpResponse reply;
  reply.content_type = content_type_for(file);
  reply.file = file;
  reply.headers.emplace_back("Cache-Control", std::move(cache_control));
  return reply;
}

// A file below `root` named by the rest of the path after `prefix` ("/downloads/a" → "/a").
HttpResponse static_file(const std::filesystem::path& root, std::string_view prefix,
                         const HttpRequest& request, std::string cache_control) {
  // The prefix has no trailing slash, so the rest keeps its leading '/': "/downloads/a.zip" gives
  // "/a.zip". A path resolve_static cannot resolve is answered with 404.
  auto file = resolve_static(root, std::string_view(request.path).substr(prefix.size()));
  if (!file) {
    return json_error(404, 404, "文件不存在");
  }
  return file_reply(*file, std::move(cache_control));
}

}  // namespace

HttpResponse Site::serve(const HttpRequest& request) const {
  if (request.path == "/settings.js") {
    return settings_js();
  }
  if (request.path.starts_with("/downloads/")) {
    // no-cache makes browsers revalidate, so a replaced release file is fetched again.
    return static_file(files_.downloads_dir, "/downloads", request, "no-cache");
  }
  if (request.path.starts_with("/emoticons/")) {
    // The pictures change only with a new build of the service.
    return static_file(files_.emoticons_dir, "/emoticons", request, "public, max-age=86400");
  }
  if (request.path.starts_with(kFilesPrefix)) {
    // The stored name is taken after "/files/" without its slash.
    return stored_file(files_.files_dir, std::string_view(request.path).substr(kFilesPrefix.size()),
                       request.range);
  }
  return interface_file(request);
}

InterfaceOrigins Site::origins() const {
  // The API base and the release host are both the public URL, and emoticons live at public_url_ +
  // "/emoticons".
  return {public_url_, public_url_, public_url_ + "/emoticons"};
}

void Site::add_content_policy(HttpResponse& reply) const {
  reply.headers.emplace_back("Content-Security-Policy", interface_content_policy(origins()));
}

HttpResponse Site::settings_js() const {
  auto where = origins();
  nlohmann::json settings{{"apiBaseUrl", where.api_base_url},
                          {"rsaPublicKey", public_key_pem_},
                          {"releaseHostUrl", where.release_host_url},
                          {"emoticonBaseUrl", where.emoticon_base_url}};
  HttpResponse reply;
  reply.content_type = "text/javascript; charset=utf-8";
  // Sent as a script that sets a window property, so a page can load its settings before the
  // interface runs.
  reply.body = "window.__QUORIL_SETTINGS__ = " + settings.dump() + ";\n";
  // no-store ensures a changed key or URL is picked up at the next page load.
  reply.headers.emplace_back("Cache-Control", "no-store");
  add_content_policy(reply);
  return reply;
}

HttpResponse Site::interface_file(const HttpRequest& request) const {
  if (!files_.ui_dir) {
    return json_error(404, 404, "此服务未提供界面文件");
  }
  const auto& root = *files_.ui_dir;
  // "/" is never treated as an asset; it falls through to index.html.
  if (request.path != "/" && looks_like_asset(request.path)) {
    auto file = resolve_static(root, request.path);
    if (!file) {
      return json_error(404, 404, "文件不存在");
    }
    // Built assets carry a content hash in their names; everything else must revalidate.
    bool hashed = request.path.starts_with("/assets/");
    // For example, "/assets/app.3f2a.js" is cached for a year, while "/favicon.ico" revalidates.
    auto reply = file_reply(*file, hashed ? "public, max-age=31536000, immutable" : "no-cache");
    add_content_policy(reply);
    return reply;
  }
  // Routes of the interface's history mode all load the one page.
  auto index = resolve_static(root, "/index.html");
  if (!index) {
    return json_error(404, 404, "界面文件缺失：index.html");
  }
  auto reply = file_reply(*index, "no-cache");
  add_content_policy(reply);
  return reply;
}

}  // namespace quoril
