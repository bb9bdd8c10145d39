#include "auth/login_throttle.hpp"

#include <algorithm>

namespace quoril {

std::optional<std::int64_t> LoginThrottle::locked_for(const std::string& mobile,
                                                      const std::string& address,
                                                      std::int64_t now) {
  std::lock_guard guard(mutex_);
  std::optional<std::int64_t> longest;
  for (auto wait : {by_pair_.blocked_for(pair_key(mobile, address), now),
                    by_address_.blocked_for(address, now), by_mobile_.blocked_for(mobile, now)}) {
    if (wait && (!longest || *wait > *longest)) {
      longest = wait;
    }
  }
  return longest;
}

void LoginThrottle::record_failure(const std::string& mobile, const std::string& address,
                                   std::int64_t now) {
  std::lock_guard guard(mutex_);
  by_pair_.failure(pair_key(mobile, address), now);
  by_address_.failure(address, now);
  by_mobile_.failure(mobile, now);
}

void LoginThrottle::record_success(const std::string& mobile, const std::string& address) {
  std::lock_guard guard(mutex_);
  by_pair_.clear(pair_key(mobile, address));
  by_mobile_.clear(mobile);
}

}  // namespace quoril
