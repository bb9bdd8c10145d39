#include "auth/growing_delay.hpp"

#include <algorithm>

namespace quoril {

std::optional<std::int64_t> GrowingDelay::blocked_for(const std::string& key, std::int64_t now) {
  entries_.forget_expired(now);
  auto* entry = entries_.find(key, now);
  if (!entry || entry->blocked_until <= now) {
    return std::nullopt;
  }
  return entry->blocked_until - now;
}

void GrowingDelay::failure(const std::string& key, std::int64_t now) {
  entries_.forget_expired(now);
  Entry next;
  if (auto* entry = entries_.find(key, now)) {
    next = *entry;
  }
  ++next.failures;
  int over = next.failures - rule_.free_failures;
  if (over >= 0) {
    // Doubling stops at the cap long before the shift could overflow.
    std::int64_t delay = rule_.base;
    for (int i = 0; i < over && delay < rule_.max; ++i) {
      delay *= 2;
    }
    next.blocked_until = now + std::min(delay, rule_.max);
  }
  entries_.put(key, next, std::max(next.blocked_until, now + rule_.forget_after));
}

}  // namespace quoril
