#include "http/dispatch.hpp"

#include <exception>

#include "api/api_error.hpp"
#include "app.hpp"
#include "http/static_files.hpp"

namespace quoril {
namespace {

constexpr std::string_view kBearer = "Bearer ";

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

HttpResponse file_reply(const std::filesystem::path& file, std::string cache_control) {
  HttpResponse reply;
  reply.content_type = content_type_for(file);
  reply.file = file;
  reply.headers.emplace_back("Cache-Control", std::move(cache_control));
  return reply;
}

HttpResponse method_not_allowed(const char* allowed) {
  auto reply = json_error(405, 405, "请求方法不被允许");
  reply.headers.emplace_back("Allow", allowed);
  return reply;
}

// Browsers on other origins, and the shell's own custom-scheme page, call the API directly.
// Tokens travel in a header, never in cookies, so reflecting the origin grants nothing extra.
void add_cors(const HttpRequest& request, HttpResponse& reply) {
  if (request.origin.empty()) {
    return;
  }
  reply.headers.emplace_back("Access-Control-Allow-Origin", request.origin);
  reply.headers.emplace_back("Vary", "Origin");
  reply.headers.emplace_back("Access-Control-Expose-Headers",
                             "Refresh-Access-Token, Refresh-Access-Expires-At");
}

HttpResponse preflight(const HttpRequest& request) {
  HttpResponse reply;
  reply.status = 204;
  reply.content_type.clear();
  reply.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
  reply.headers.emplace_back("Access-Control-Allow-Headers",
                             request.access_control_request_headers.empty()
                                 ? "Authorization, Content-Type"
                                 : request.access_control_request_headers);
  reply.headers.emplace_back("Access-Control-Max-Age", "600");
  return reply;
}

}  // namespace

HttpResponse json_error(int status, int code, const std::string& message) {
  HttpResponse reply;
  reply.status = status;
  reply.body = nlohmann::json{{"code", code}, {"message", message}}.dump();
  return reply;
}

HttpResponse HttpDispatcher::handle(const HttpRequest& request) {
  HttpResponse reply;
  if (request.method == "OPTIONS") {
    reply = preflight(request);
  } else if (starts_with(request.path, "/api/")) {
    reply = request.method == "POST" ? api(request) : method_not_allowed("POST, OPTIONS");
  } else if (request.method != "GET") {
    reply = method_not_allowed("GET, OPTIONS");
  } else if (request.path == "/settings.js") {
    reply = settings_js();
  } else if (starts_with(request.path, "/downloads/")) {
    reply = downloads(request);
  } else {
    reply = interface_file(request);
  }
  add_cors(request, reply);
  return reply;
}

HttpResponse HttpDispatcher::api(const HttpRequest& request) {
  const Route* route = app_.router.find(request.path);
  if (!route) {
    return json_error(404, 404, "接口不存在");
  }

  auto now = App::now_seconds();
  std::optional<TokenClaims> claims;
  if (route->access == Access::SignedIn) {
    if (starts_with(request.authorization, kBearer)) {
      claims = app_.auth.authenticate(
          std::string_view(request.authorization).substr(kBearer.size()), now);
    }
    if (!claims) {
      return json_error(401, 401, "登录已过期，请重新登录");
    }
  }

  auto body = request.body.empty() ? nlohmann::json::object()
                                   : nlohmann::json::parse(request.body, nullptr, false);
  if (body.is_discarded()) {
    return json_error(400, 400, "请求体不是有效的 JSON");
  }
  if (!body.is_object()) {
    return json_error(400, 400, "请求体必须是 JSON 对象");
  }

  HttpResponse reply;
  try {
    reply.body = route->handler(ApiCall{claims ? claims->uid : 0, now, body}).dump();
  } catch (const ApiError& error) {
    return json_error(error.status, error.code, error.what());
  } catch (const std::exception& error) {
    app_.log("error: " + request.path + ": " + error.what());
    return json_error(500, 500, "服务器内部错误，请稍后再试");
  }
  if (claims && app_.tokens.needs_refresh(*claims, now)) {
    reply.headers.emplace_back("Refresh-Access-Token", app_.tokens.refresh(*claims, now));
    reply.headers.emplace_back("Refresh-Access-Expires-At",
                               std::to_string(app_.tokens.expires_in(claims->signed_in_at, now)));
  }
  return reply;
}

HttpResponse HttpDispatcher::settings_js() {
  const auto& base = app_.public_url();
  nlohmann::json settings{{"apiBaseUrl", base},
                          {"rsaPublicKey", app_.keys.public_pem()},
                          {"releaseHostUrl", base},
                          {"emoticonBaseUrl", base + "/emoticons"}};
  HttpResponse reply;
  reply.content_type = "text/javascript; charset=utf-8";
  reply.body = "window.__QUORIL_SETTINGS__ = " + settings.dump() + ";\n";
  reply.headers.emplace_back("Cache-Control", "no-store");
  return reply;
}

HttpResponse HttpDispatcher::downloads(const HttpRequest& request) {
  auto file = resolve_static(app_.config.data_dir / "downloads",
                             request.path.substr(std::string_view("/downloads").size()));
  if (!file) {
    return json_error(404, 404, "文件不存在");
  }
  return file_reply(*file, "no-cache");
}

HttpResponse HttpDispatcher::interface_file(const HttpRequest& request) {
  if (!app_.config.ui_dir) {
    return json_error(404, 404, "此服务未提供界面文件");
  }
  const auto& root = *app_.config.ui_dir;
  if (request.path != "/" && looks_like_asset(request.path)) {
    auto file = resolve_static(root, request.path);
    if (!file) {
      return json_error(404, 404, "文件不存在");
    }
    // Built assets carry a content hash in their names; everything else must revalidate.
    bool hashed = starts_with(request.path, "/assets/");
    return file_reply(*file, hashed ? "public, max-age=31536000, immutable" : "no-cache");
  }
  // Routes of the interface's history mode all load the one page.
  auto index = resolve_static(root, "/index.html");
  if (!index) {
    return json_error(404, 404, "界面文件缺失：index.html");
  }
  return file_reply(*index, "no-cache");
}

}  // namespace quoril
