/*
 * Gives each user a token bucket when they first search, all under one mutex. Users are dropped
 * once idle for as long as an empty bucket takes to refill.
 */
#include "api/search_limiter.hpp"

namespace quoril {

SearchLimiter::SearchLimiter(double per_second, double burst, Now now)
    : per_second_(per_second), burst_(burst), now_(std::move(now)), last_sweep_(now_()) {}

bool SearchLimiter::admit(std::int64_t user_id) {
  auto now = now_();
  std::lock_guard lock(mutex_);
  forget_idle(now);
  auto it = users_.find(user_id);
  if (it == users_.end()) {
    it = users_.emplace(user_id, Entry{TokenBucket(per_second_, burst_, now), now}).first;
  }
  // last is updated even when take fails, so a user who keeps retrying with no tokens stays
  // tracked.
  it->second.last = now;
  return it->second.bucket.take(now);
}

std::size_t SearchLimiter::tracked() {
  std::lock_guard lock(mutex_);
  return users_.size();
}

void SearchLimiter::forget_idle(Clock::time_point now) {
  // With burst 10 and 0.1 per second, refill is 100 s: sweeps run at most every 100 s and drop
  // users whose last search is at least that old.
  auto refill = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(burst_ / per_second_));
  if (now - last_sweep_ < refill) {
    return;
  }
  last_sweep_ = now;
  std::erase_if(users_, [&](const auto& item) { return now - item.second.last >= refill; });
}

}  // namespace quoril
