#include "auth/redis_limits_store.hpp"
#include "limits_backends.hpp"
#include "redis_server.hpp"

namespace quoril::test {

std::vector<std::string> limits_backends() {
  return {"redis"};
}

// One server for the program; each store gets keys of its own.
std::unique_ptr<LimitsStore> make_limits_store(const std::string&) {
  static RedisServer server;
  static int stores = 0;
  return std::make_unique<RedisLimitsStore>(*parse_redis_address(server.address()),
                                            "test" + std::to_string(++stores) + ":",
                                            [](const std::string&) {});
}

}  // namespace quoril::test
