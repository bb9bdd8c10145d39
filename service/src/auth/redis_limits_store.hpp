#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "auth/limits_store.hpp"
#include "realtime/redis_link.hpp"

namespace quoril {

// The limits of a deployment of several instances, in the Redis that carries their events.
// Each entry is a hash holding its value (or count) and its expiry; every call is one Lua
// script, so increments and the checks before them are atomic across instances. Redis's own
// expiry only clears the entries away. The checks run on connections of their own, never
// on the bus's, a few kept open for the request threads that take turns on them.
class RedisLimitsStore : public LimitsStore {
 public:
  using Log = std::function<void(const std::string&)>;

  // `prefix` begins every key (tests use one of their own). Nothing is connected until the
  // first call, so an instance starts while Redis is down and refuses checks meanwhile.
  RedisLimitsStore(RedisAddress address, std::string prefix, Log log);

  std::int64_t add(const std::string& key, std::int64_t delta, std::int64_t ttl, Lifetime lifetime,
                   std::int64_t now) override;
  std::int64_t count(const std::string& key, std::int64_t now) override;
  bool put(const std::string& key, const std::string& value, std::int64_t ttl, Put mode,
           std::int64_t now) override;
  std::optional<std::string> get(const std::string& key, std::int64_t now) override;
  bool erase(const std::string& key, std::int64_t now) override;

 private:
  // Runs one script and returns its reply: an integer, or a text (empty for nil).
  struct Reply {
    std::int64_t integer = 0;
    std::optional<std::string> text;
  };
  Reply run(const char* script, const std::string& key, std::vector<std::string> args);

  RedisAddress address_;
  std::string prefix_;
  Log log_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<RedisLink>> idle_;
};

}  // namespace quoril
