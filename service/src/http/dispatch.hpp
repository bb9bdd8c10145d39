#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "auth/authenticator.hpp"
#include "files/storage_quota.hpp"
#include "http/body_limits.hpp"
#include "http/router.hpp"
#include "http/site.hpp"
#include "http/types.hpp"
#include "job_queue.hpp"
#include "log.hpp"
#include "security/tokens.hpp"
#include "store/uploads.hpp"

namespace quoril {

// Everything an HTTP request can reach besides the socket upgrade: the API's routes (POST, and
// the GET links such as file downloads) and the site (settings.js, released files, emoticon
// pictures, stored files, the interface). CORS is answered here for every reply.
class HttpDispatcher {
 public:
  // What the dispatcher works with; the references outlive it.
  struct Parts {
    const Router& router;
    const Authenticator& auth;
    const TokenService& tokens;  // refreshes tokens on the replies
    JobQueue& hashing;           // runs the routes that hash a password
    Logger& log;
    UploadStore& uploads;  // an upload is judged from its header against these two
    StorageQuota quota;
    Site site;
    std::int64_t (*now)();  // Unix seconds
  };

  explicit HttpDispatcher(Parts parts) : parts_(std::move(parts)) {}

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
  HttpResponse link(const LinkHandler& handler, const HttpRequest& request);

  Parts parts_;
};

}  // namespace quoril
