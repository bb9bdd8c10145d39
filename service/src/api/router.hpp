#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

enum class Access { Public, SignedIn };

// PasswordHash routes run on the hashing threads (HashingQueue), everything else on the
// request workers.
enum class Cost { Light, PasswordHash };

struct Route {
  Access access;
  ApiHandler handler;
  Cost cost = Cost::Light;
};

// Path → handler. Each API area registers its own paths.
class Router {
 public:
  void add(std::string path, Access access, ApiHandler handler, Cost cost = Cost::Light);
  const Route* find(std::string_view path) const;
  // Every registered path, sorted, for tools that walk the whole API.
  std::vector<std::string> paths() const;

 private:
  std::unordered_map<std::string, Route> routes_;
};

}  // namespace quoril
