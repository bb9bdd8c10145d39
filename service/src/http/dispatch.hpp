#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "api/router.hpp"
#include "content_policy.h"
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

  // Calls `reply` exactly once, on this thread or, for requests that hash a password, later on
  // a hashing thread.
  void handle(const HttpRequest& request, Reply reply);

 private:
  void api(const HttpRequest& request, Reply reply);
  HttpResponse call_route(const Route& route, const HttpRequest& request,
                          const std::optional<TokenClaims>& claims, const nlohmann::json& body);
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
