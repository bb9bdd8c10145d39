#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api_error.hpp"

namespace quoril {

// Where the throttles and verification codes keep their state: counters and short records
// that expire. One instance alone keeps them in memory; several share them through Redis, so
// a code sent through one is good on the next and every limit holds for the whole deployment.
// The rules (SmsCodes, LoginThrottle, the search limiters) are written once against this.
//
// Every call takes the caller's `now` (seconds): an entry counts as gone once `now` reaches
// its expiry, on both stores, so the rules are tested with injected time. Each call is atomic
// on its own. A store that cannot answer throws LimitsUnavailable: a limit that cannot be
// checked refuses, never lets through.
class LimitsStore {
 public:
  enum class Lifetime {
    FromFirst,  // a counter lives `ttl` from its creation (a day's quota)
    FromLast,   // every change starts its `ttl` again (forgotten after a quiet spell)
  };
  enum class Put { Replace, IfAbsent };

  virtual ~LimitsStore() = default;

  // Adds `delta` (may be negative) to the counter at `key`, which starts at 0, and returns
  // the new count.
  virtual std::int64_t add(const std::string& key, std::int64_t delta, std::int64_t ttl,
                           Lifetime lifetime, std::int64_t now) = 0;
  // The counter's count, 0 when there is none.
  virtual std::int64_t count(const std::string& key, std::int64_t now) = 0;
  // Stores `value` at `key` for `ttl` seconds. With Put::IfAbsent, false and nothing changed
  // when a live entry is there.
  virtual bool put(const std::string& key, const std::string& value, std::int64_t ttl, Put mode,
                   std::int64_t now) = 0;
  virtual std::optional<std::string> get(const std::string& key, std::int64_t now) = 0;
  // Removes a record or a counter; true when a live one was there. Of callers racing to
  // erase the same entry, one gets true.
  virtual bool erase(const std::string& key, std::int64_t now) = 0;
};

struct LimitsUnavailable : ApiError {
  LimitsUnavailable() : ApiError(503, "安全校验服务暂时不可用，请稍后再试") {}
};

}  // namespace quoril
