#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "api/router.hpp"
#include "content_policy.h"
#include "http/body_limits.hpp"
#include "http/types.hpp"
#include "security/tokens.hpp"

namespace quoril {

class App;

// Everything an HTTP request can reach besides the socket upgrade: the API (with the file
// download link), /settings.js, /downloads/, the emoticon pictures under /emoticons/, stored
// files under /files/ and the interface files. CORS is answered here for every reply.
class HttpDispatcher {
 public:
  explicit HttpDispatcher(App& app) : app_(app) {}

  using Reply = std::function<void(HttpResponse)>;

  // Calls `reply` exactly once: on this thread, or later on a thread of the route's own (the
  // requests that hash a password, and slow routes).
  void handle(const HttpRequest& request, Reply reply);

  // The refusal of an upload judged from its header before the body is read
  // (http/upload_gate.hpp), or nothing when the body may come. Asks the database.
  std::optional<HttpResponse> refuse_before_body(const HttpRequest& request, const BodyLimit& limit,
                                                 std::optional<std::uint64_t> declared_bytes);

 private:
  void api(const HttpRequest& request, Reply reply);
  HttpResponse call_route(const Route& route, const HttpRequest& request,
                          const std::optional<TokenClaims>& claims, const nlohmann::json& body);
  // The check here, the remainder on the route's runner, which then replies.
  void run_slow(const Route& route, const HttpRequest& request,
                const std::optional<TokenClaims>& claims, const nlohmann::json& body,
                const Reply& reply);
  // The reply to a route's work: its JSON, or the refusal or failure it threw, with a refreshed
  // token when one is due.
  HttpResponse answer(const std::string& path, const std::optional<TokenClaims>& claims,
                      std::int64_t now, const std::function<nlohmann::json()>& work);
  HttpResponse other(const HttpRequest& request);
  // What settings.js tells the page, and so what the page's policy lets it reach.
  InterfaceOrigins origins() const;
  // Every file of the interface, and settings.js, carries the page's policy: a document opened
  // from any of them runs under it.
  void add_content_policy(HttpResponse& reply) const;
  HttpResponse settings_js();
  HttpResponse downloads(const HttpRequest& request);
  HttpResponse emoticon_picture(const HttpRequest& request);
  HttpResponse interface_file(const HttpRequest& request);

  App& app_;
};

HttpResponse json_error(int status, int code, const std::string& message);

}  // namespace quoril
