/*
 * Builds the doubling block on LimitsStore using two entries per key. One is a failure counter
 * forgotten after a quiet spell; the other is an "until" record holding the block's end time as
 * decimal seconds.
 */
#include "auth/growing_delay.hpp"

#include <algorithm>

namespace quoril {

std::optional<std::int64_t> GrowingDelay::blocked_for(const std::string& key, std::int64_t now) {
  auto until = store_.get(name_ + ":until:" + key, now);
  // A missing record, or one whose end time has passed, yields no delay.
  auto left = until ? std::stoll(*until) - now : 0;
  return left > 0 ? std::optional(left) : std::nullopt;
}

void GrowingDelay::failure(const std::string& key, std::int64_t now) {
  auto failures = store_.add(name_ + ":failures:" + key, 1, rule_.forget_after,
                             LimitsStore::Lifetime::FromLast, now);
  // Example with free_failures 3, base 2 and max 60: the 3rd failure blocks for 2 seconds, the 4th
  // for 4, the 5th for 8, and later failures stop at 60.
  auto over = failures - rule_.free_failures;
  if (over < 0) {
    return;
  }
  // Doubling stops at the cap long before the shift could overflow.
  std::int64_t delay = rule_.base;
  for (std::int64_t i = 0; i < over && delay < rule_.max; ++i) {
    delay *= 2;
  }
  delay = std::min(delay, rule_.max);
  // The record lives exactly as long as the delay, so it disappears when the block ends, and a new
  // failure replaces any older block.
  store_.put(name_ + ":until:" + key, std::to_string(now + delay), delay, LimitsStore::Put::Replace,
             now);
}

// Forgets both the counter and any current block, so the next failure starts counting from zero.
void GrowingDelay::clear(const std::string& key, std::int64_t now) {
  store_.erase(name_ + ":failures:" + key, now);
  store_.erase(name_ + ":until:" + key, now);
}

}  // namespace quoril
