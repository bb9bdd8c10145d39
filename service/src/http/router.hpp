#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "http/types.hpp"

namespace quoril {

// The body of a request to an upload route, which arrives on disk instead of as JSON.
struct UploadedBody {
  std::filesystem::path file;
  std::string content_type;  // the request's, with the multipart boundary
};

struct ApiCall {
  std::int64_t uid = 0;  // 0 on public routes
  std::int64_t now = 0;  // Unix seconds
  const nlohmann::json& body;
  const std::string& address;            // the client's IP address, for per-client limits
  const UploadedBody* upload = nullptr;  // upload routes only; `body` is then empty
};

using ApiHandler = std::function<nlohmann::json(const ApiCall&)>;

// What a slow route still has to work out once its call is checked; its JSON, or the ApiError
// it throws, is the reply. It runs later on another thread, so it keeps by value what it needs
// of the call; what it holds is released before its reply leaves.
using Remainder = std::function<nlohmann::json()>;
// Checks the call on the request worker (its ApiError is the reply at once) and hands back
// the remainder.
using SlowHandler = std::function<Remainder(const ApiCall&)>;
// Takes a job to run on threads of its own; false when it cannot take it now.
using Runner = std::function<bool(std::function<void()>)>;

enum class Access { Public, SignedIn };

// PasswordHash routes run on the hashing threads (the dispatcher's), everything else on the
// request workers.
enum class Cost { Light, PasswordHash };

struct Route {
  Access access;
  ApiHandler handler;  // empty on a slow route
  Cost cost = Cost::Light;
  // A slow route's remainder runs on `runner` while the request worker serves other requests;
  // the reply is written when it ends.
  SlowHandler slow;
  Runner runner;
};

// A GET route is a link the browser follows (a file download): it carries the access token in
// its query when it cannot send a header, and answers with the file or a refusal itself.
struct LinkCall {
  std::int64_t uid = 0;
  std::int64_t now = 0;  // Unix seconds
  const HttpRequest& request;
};

using LinkHandler = std::function<HttpResponse(const LinkCall&)>;

// Path → handler. Each API area registers its own paths.
class Router {
 public:
  void add(std::string path, Access access, ApiHandler handler, Cost cost = Cost::Light);
  void add_slow(std::string path, Access access, SlowHandler handler, Runner runner);
  // A signed-in GET route (LinkCall).
  void add_link(std::string path, LinkHandler handler);
  const Route* find(std::string_view path) const;
  const LinkHandler* find_link(std::string_view path) const;
  // Every registered POST path, sorted, for tools that walk the whole API.
  std::vector<std::string> paths() const;

 private:
  std::unordered_map<std::string, Route> routes_;
  std::unordered_map<std::string, LinkHandler> links_;
};

}  // namespace quoril
