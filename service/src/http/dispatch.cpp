/*
 * Routes each HTTP request. POSTs under /api/ pass route lookup, bearer authentication and JSON
 * parsing. They then run inline, on the hashing pool, or in two steps as slow routes. Everything
 * else becomes a preflight, a token-checked GET link, a 405 or the static site. answer turns
 * thrown errors into JSON replies and attaches a refreshed token. handle adds CORS by wrapping the
 * reply callback, and refuse_before_body runs upload admission before any body is read.
 */
#include "http/dispatch.hpp"

#include <exception>
#include <utility>

#include "api_error.hpp"
#include "http/replies.hpp"
#include "http/request_target.hpp"
#include "http/upload_gate.hpp"
#include "store/database.hpp"

namespace quoril {
namespace {

constexpr std::string_view kBearer = "Bearer ";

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
  // A 204 carries no body, so no Content-Type is sent.
  reply.content_type.clear();
  reply.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
  // The headers the browser asked to send are echoed back; when it asked for none, Authorization
  // and Content-Type are allowed.
  reply.headers.emplace_back("Access-Control-Allow-Headers",
                             request.access_control_request_headers.empty()
                                 ? "Authorization, Content-Type"
                                 : request.access_control_request_headers);
  reply.headers.emplace_back("Access-Control-Max-Age", "600");
  return reply;
}

// A link's access token: the Authorization header, else the query's `token` (a browser
// following a link sends no header). Tokens are base64url: they never need percent-decoding.
std::string link_token(const HttpRequest& request) {
  if (request.authorization.starts_with(kBearer)) {
    return request.authorization.substr(kBearer.size());
  }
  return query_value(request.query, "token");
}

}  // namespace

void HttpDispatcher::handle(const HttpRequest& request, Reply reply) {
  // The reply is wrapped once, so replies sent later from the hashing queue or a slow route's
  // runner also get CORS headers.
  Reply with_cors = [origin = request.origin, reply = std::move(reply)](HttpResponse response) {
    add_cors(origin, response);
    reply(std::move(response));
  };
  // Only POST reaches the API handlers; any other method on /api/ falls to other, which answers
  // 405 unless a link route matches.
  if (request.method == "POST" && request.path.starts_with("/api/")) {
    api(request, std::move(with_cors));
  } else {
    with_cors(other(request));
  }
}

std::optional<HttpResponse> HttpDispatcher::refuse_before_body(
    const HttpRequest& request, const BodyLimit& limit,
    std::optional<std::uint64_t> declared_bytes) {
  // Admission runs under answer, so its ApiErrors become the usual JSON replies, and only a 200
  // lets the body be read. The refusal adds CORS itself because it bypasses handle's wrapper.
  auto now = parts_.now();
  auto reply = answer(request.path, std::nullopt, now, [&] {
    admit_upload(UploadGate{parts_.router, parts_.auth, parts_.uploads, parts_.quota}, request,
                 limit, declared_bytes, now);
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
  if (request.method == "GET") {
    // Link routes are looked up before the /api/ prefix test, so a GET link may live under /api/.
    if (const auto* handler = parts_.router.find_link(request.path)) {
      return link(*handler, request);
    }
  }
  if (request.path.starts_with("/api/")) {
    return method_not_allowed("POST, OPTIONS");
  }
  if (request.method != "GET") {
    return method_not_allowed("GET, OPTIONS");
  }
  return parts_.site.serve(request);
}

HttpResponse HttpDispatcher::link(const LinkHandler& handler, const HttpRequest& request) {
  auto now = parts_.now();
  auto claims = parts_.auth.authenticate(link_token(request), now);
  if (!claims) {
    return json_error(401, 401, "登录已过期，请重新登录");
  }
  return handler(LinkCall{claims->uid, now, request});
}

void HttpDispatcher::api(const HttpRequest& request, Reply reply) {
  const Route* route = parts_.router.find(request.path);
  if (!route) {
    return reply(json_error(404, 404, "接口不存在"));
  }

  std::optional<TokenClaims> claims;
  // Public routes skip authentication: claims stays empty, and handlers get uid 0.
  if (route->access == Access::SignedIn) {
    claims = parts_.auth.authenticate_bearer(request.authorization, parts_.now());
    if (!claims) {
      return reply(json_error(401, 401, "登录已过期，请重新登录"));
    }
  }

  // Upload routes get their body on disk, as a form; there is no JSON to read.
  auto body = request.body.empty() || request.body_file
                  ? nlohmann::json::object()
                  : nlohmann::json::parse(request.body, nullptr, false);
  // Parsing with exceptions turned off yields a discarded value on bad JSON instead of a throw.
  if (body.is_discarded()) {
    return reply(json_error(400, 400, "请求体不是有效的 JSON"));
  }
  // Valid JSON that is not an object, such as an array, is still refused.
  if (!body.is_object()) {
    return reply(json_error(400, 400, "请求体必须是 JSON 对象"));
  }

  if (route->slow) {
    return run_slow(*route, request, claims, body, reply);
  }
  // request, claims and body are copied into the lambda, because it may run after api returns when
  // it is posted to the hashing pool.
  auto run = [this, route, request, claims, body = std::move(body), reply] {
    reply(call_route(*route, request, claims, body));
  };
  if (route->cost == Cost::PasswordHash) {
    if (!parts_.hashing.try_post(std::move(run))) {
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
  auto now = parts_.now();
  // A body spilled to disk is handed over with the request's content type; the pointer is good
  // only during this call.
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
  auto now = parts_.now();
  // The slow route's first step runs now. A throw there becomes the reply, and no remainder is
  // left.
  auto refused = answer(request.path, claims, now, [&] {
    rest = route.slow(ApiCall{claims ? claims->uid : 0, now, body, request.remote_address});
    return nlohmann::json::object();
  });
  if (!rest) {
    return reply(std::move(refused));
  }
  // The remainder runs later in the route's runner, with the clock read again; the reply callback
  // is copied in because this frame is gone by then.
  auto later = [this, path = request.path, claims, rest = std::move(rest), reply]() mutable {
    reply(answer(path, claims, parts_.now(), [&rest] {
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
    parts_.log("error: " + path + ": storage: " + error.what());
    return json_error(503, 503, "服务器存储暂不可用，本次操作未保存，请稍后重试");
  } catch (const std::exception& error) {
    parts_.log("error: " + path + ": " + error.what());
    return json_error(500, 500, "服务器内部错误，请稍后再试");
  }
  // Only successful replies can carry a refreshed token, because every error path above returns
  // early.
  if (claims && parts_.tokens.needs_refresh(*claims, now)) {
    reply.headers.emplace_back("Refresh-Access-Token", parts_.tokens.refresh(*claims, now));
    reply.headers.emplace_back("Refresh-Access-Expires-At",
                               std::to_string(parts_.tokens.expires_in(claims->signed_in_at, now)));
  }
  return reply;
}

}  // namespace quoril
