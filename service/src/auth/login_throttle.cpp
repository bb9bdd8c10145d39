/*
 * Combines three GrowingDelay counters on one LimitsStore into sign-in throttling. locked_for
 * reports the longest active wait, and counts the per-mobile backstop only when the pair has no
 * live known-client marker. record_failure feeds all three counters, while record_success resets
 * only the pair counter and writes that marker.
 */
#include "auth/login_throttle.hpp"

namespace quoril {

std::optional<std::int64_t> LoginThrottle::locked_for(const std::string& mobile,
                                                      const std::string& address,
                                                      std::int64_t now) {
  auto pair = pair_key(mobile, address);
  std::optional<std::int64_t> longest;
  auto consider = [&](std::optional<std::int64_t> wait) {
    // Keeps the longer of two waits: a current 30 and a new 120 leave 120. An empty wait changes
    // nothing, so the result is empty only when no counter blocks.
    if (wait && (!longest || *wait > *longest)) {
      longest = wait;
    }
  };
  consider(by_pair_.blocked_for(pair, now));
  consider(by_address_.blocked_for(address, now));
  if (auto backstop = by_mobile_.blocked_for(mobile, now)) {
    if (!store_.get("login:known:" + pair, now)) {
      consider(backstop);
    }
  }
  return longest;
}

void LoginThrottle::record_failure(const std::string& mobile, const std::string& address,
                                   std::int64_t now) {
  by_pair_.failure(pair_key(mobile, address), now);
  by_address_.failure(address, now);
  by_mobile_.failure(mobile, now);
}

void LoginThrottle::record_success(const std::string& mobile, const std::string& address,
                                   std::int64_t now) {
  auto pair = pair_key(mobile, address);
  by_pair_.clear(pair, now);
  store_.put("login:known:" + pair, "1", kKnownClientSeconds, LimitsStore::Put::Replace, now);
}

}  // namespace quoril
