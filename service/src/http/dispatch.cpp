#include "http/dispatch.hpp"

#include <exception>
#include <utility>

#include "api/api_error.hpp"
#include "api/article_annex_api.hpp"
#include "api/chunked_uploads.hpp"
#include "api/file_download.hpp"
#include "api/routes.hpp"
#include "app.hpp"
#include "content_policy.h"
#include "http/static_files.hpp"
#include "http/stored_files.hpp"
#include "http/upload_gate.hpp"
#include "store/database.hpp"

namespace quoril {
namespace {

constexpr std::string_view kFilesPrefix = "/files/";
constexpr std::string_view kEmoticonsPrefix = "/emoticons/";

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
void add_cors(const std::string& origin, HttpResponse& reply) {
  if (origin.empty()) {
    return;
  }
  reply.headers.emplace_back("Access-Control-Allow-Origin", origin);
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

void HttpDispatcher::handle(const HttpRequest& request, Reply reply) {
  Reply with_cors = [origin = request.origin, reply = std::move(reply)](HttpResponse response) {
    add_cors(origin, response);
    reply(std::move(response));
  };
  if (request.method == "POST" && starts_with(request.path, "/api/")) {
    api(request, std::move(with_cors));
  } else {
    with_cors(other(request));
  }
}

std::optional<HttpResponse> HttpDispatcher::refuse_before_body(
    const HttpRequest& request, const BodyLimit& limit,
    std::optional<std::uint64_t> declared_bytes) {
  auto now = App::now_seconds();
  auto reply = answer(request.path, std::nullopt, now, [&] {
    admit_upload(UploadGate{app_.router, app_.auth, app_.store.uploads, storage_quota(app_)},
                 request, limit, declared_bytes, now);
    return nlohmann::json::object();
  });
  if (reply.status == 200) {
    return std::nullopt;
  }
  add_cors(request.origin, reply);
  return reply;
}

HttpResponse HttpDispatcher::other(const HttpRequest& request) {
  if (request.method == "OPTIONS") {
    return preflight(request);
  }
  if (request.path == kFileDownloadPath && request.method == "GET") {
    return file_download(
        FileDownloadServices{app_.auth, app_.store.uploads, uploads_dir(app_.config.data_dir)},
        request, App::now_seconds());
  }
  if (request.path == kAnnexDownloadPath && request.method == "GET") {
    return annex_download(app_.auth, note_services(app_), request, App::now_seconds());
  }
  if (starts_with(request.path, "/api/")) {
    return method_not_allowed("POST, OPTIONS");
  }
  if (request.method != "GET") {
    return method_not_allowed("GET, OPTIONS");
  }
  if (request.path == "/settings.js") {
    return settings_js();
  }
  if (starts_with(request.path, "/downloads/")) {
    return downloads(request);
  }
  if (starts_with(request.path, kEmoticonsPrefix)) {
    return emoticon_picture(request);
  }
  if (starts_with(request.path, kFilesPrefix)) {
    return stored_file(app_.config.data_dir / "files", request.path.substr(kFilesPrefix.size()),
                       request.range);
  }
  return interface_file(request);
}

void HttpDispatcher::api(const HttpRequest& request, Reply reply) {
  const Route* route = app_.router.find(request.path);
  if (!route) {
    return reply(json_error(404, 404, "接口不存在"));
  }

  std::optional<TokenClaims> claims;
  if (route->access == Access::SignedIn) {
    claims = app_.auth.authenticate_bearer(request.authorization, App::now_seconds());
    if (!claims) {
      return reply(json_error(401, 401, "登录已过期，请重新登录"));
    }
  }

  // Upload routes get their body on disk, as a form; there is no JSON to read.
  auto body = request.body.empty() || request.body_file
                  ? nlohmann::json::object()
                  : nlohmann::json::parse(request.body, nullptr, false);
  if (body.is_discarded()) {
    return reply(json_error(400, 400, "请求体不是有效的 JSON"));
  }
  if (!body.is_object()) {
    return reply(json_error(400, 400, "请求体必须是 JSON 对象"));
  }

  if (route->slow) {
    return run_slow(*route, request, claims, body, reply);
  }
  auto run = [this, route, request, claims, body = std::move(body), reply] {
    reply(call_route(*route, request, claims, body));
  };
  if (route->cost == Cost::PasswordHash) {
    if (!app_.hashing.try_post(std::move(run))) {
      reply(json_error(503, 503, "当前登录请求过多，服务器繁忙，请稍后再试"));
    }
    return;
  }
  run();
}

HttpResponse HttpDispatcher::call_route(const Route& route, const HttpRequest& request,
                                        const std::optional<TokenClaims>& claims,
                                        const nlohmann::json& body) {
  // Read the clock only now: a request may have waited in the hashing queue.
  auto now = App::now_seconds();
  std::optional<UploadedBody> upload;
  if (request.body_file) {
    upload = UploadedBody{*request.body_file, request.content_type};
  }
  return answer(request.path, claims, now, [&] {
    return route.handler(ApiCall{claims ? claims->uid : 0, now, body, request.remote_address,
                                 upload ? &*upload : nullptr});
  });
}

void HttpDispatcher::run_slow(const Route& route, const HttpRequest& request,
                              const std::optional<TokenClaims>& claims, const nlohmann::json& body,
                              const Reply& reply) {
  Remainder rest;
  auto now = App::now_seconds();
  auto refused = answer(request.path, claims, now, [&] {
    rest = route.slow(ApiCall{claims ? claims->uid : 0, now, body, request.remote_address});
    return nlohmann::json::object();
  });
  if (!rest) {
    return reply(std::move(refused));
  }
  auto later = [this, path = request.path, claims, rest = std::move(rest), reply]() mutable {
    reply(answer(path, claims, App::now_seconds(), [&rest] {
      // Whatever the remainder holds (a slot of a limit) is free before the client can ask
      // again.
      auto run = std::exchange(rest, nullptr);
      return run();
    }));
  };
  if (!route.runner(std::move(later))) {
    reply(json_error(503, 503, "服务器繁忙，请稍后再试"));
  }
}

HttpResponse HttpDispatcher::answer(const std::string& path,
                                    const std::optional<TokenClaims>& claims, std::int64_t now,
                                    const std::function<nlohmann::json()>& work) {
  HttpResponse reply;
  try {
    reply.body = work().dump();
  } catch (const ApiError& error) {
    return json_error(error.status, error.code, error.what());
  } catch (const StorageUnavailable& error) {
    app_.log("error: " + path + ": storage: " + error.what());
    return json_error(503, 503, "服务器存储暂不可用，本次操作未保存，请稍后重试");
  } catch (const std::exception& error) {
    app_.log("error: " + path + ": " + error.what());
    return json_error(500, 500, "服务器内部错误，请稍后再试");
  }
  if (claims && app_.tokens.needs_refresh(*claims, now)) {
    reply.headers.emplace_back("Refresh-Access-Token", app_.tokens.refresh(*claims, now));
    reply.headers.emplace_back("Refresh-Access-Expires-At",
                               std::to_string(app_.tokens.expires_in(claims->signed_in_at, now)));
  }
  return reply;
}

InterfaceOrigins HttpDispatcher::origins() const {
  const auto& base = app_.public_url();
  return {base, base, base + "/emoticons"};
}

void HttpDispatcher::add_content_policy(HttpResponse& reply) const {
  reply.headers.emplace_back("Content-Security-Policy", interface_content_policy(origins()));
}

HttpResponse HttpDispatcher::settings_js() {
  auto where = origins();
  nlohmann::json settings{{"apiBaseUrl", where.api_base_url},
                          {"rsaPublicKey", app_.keys.public_pem()},
                          {"releaseHostUrl", where.release_host_url},
                          {"emoticonBaseUrl", where.emoticon_base_url}};
  HttpResponse reply;
  reply.content_type = "text/javascript; charset=utf-8";
  reply.body = "window.__QUORIL_SETTINGS__ = " + settings.dump() + ";\n";
  reply.headers.emplace_back("Cache-Control", "no-store");
  add_content_policy(reply);
  return reply;
}

HttpResponse HttpDispatcher::emoticon_picture(const HttpRequest& request) {
  auto file = resolve_static(app_.config.emoticons_dir,
                             request.path.substr(std::string_view("/emoticons").size()));
  if (!file) {
    return json_error(404, 404, "文件不存在");
  }
  // The pictures change only with a new build of the service.
  return file_reply(*file, "public, max-age=86400");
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
