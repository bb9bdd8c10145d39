// Request bodies through every API handler of a seeded service, as any demo user or signed
// out: each handler must answer or refuse with ApiError, whatever the JSON holds. The first
// byte picks the route (Router::paths, so new routes are covered without a change here), the
// second the caller; the rest is the body.
#include <cstdint>
#include <cstdlib>

#include "seeded_app.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static quoril::fuzz::SeededApp seeded;
  static const auto paths = seeded.app().router.paths();
  if (size < 2) {
    return 0;
  }
  const auto& path = paths[data[0] % paths.size()];
  const auto* route = seeded.app().router.find(path);
  int caller = data[1] % 6;  // 0: signed out, which only public routes ever see
  if (route->access == quoril::Access::SignedIn && caller == 0) {
    caller = 1;
  }
  auto body = nlohmann::json::parse(data + 2, data + size, nullptr, false);
  if (!body.is_object()) {
    return 0;  // refused before any handler (HttpDispatcher)
  }
  std::int64_t uid = caller == 0 ? 0 : seeded.demo_uid(caller);
  quoril::fuzz::answer_or_refusal(*route, path, uid, body);
  return 0;
}
