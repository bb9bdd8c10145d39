#include "auth/search_limiter.hpp"

namespace quoril {

SearchLimiter::SearchLimiter(LimitsStore& store, std::string name, int limit, std::int64_t window)
    : store_(store), name_(std::move(name)), limit_(limit), window_(window) {}

bool SearchLimiter::admit(std::int64_t user_id, std::int64_t now) {
  auto slot = now / window_;
  auto base = name_ + ":" + std::to_string(user_id) + ":";
  auto current = base + std::to_string(slot);
  // Counted first, then given back when over, so racing requests cannot both take the last.
  auto used = store_.add(current, 1, 2 * window_, LimitsStore::Lifetime::FromFirst, now);
  auto before = store_.count(base + std::to_string(slot - 1), now);
  auto overlap = window_ - now % window_;
  // used + before * overlap / window <= limit, in integers.
  if (used * window_ + before * overlap <= limit_ * window_) {
    return true;
  }
  store_.add(current, -1, 2 * window_, LimitsStore::Lifetime::FromFirst, now);
  return false;
}

}  // namespace quoril
