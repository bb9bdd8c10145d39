#include "auth/login_throttle.hpp"

namespace quoril {

LoginThrottle::LoginThrottle(int max_failures, std::int64_t window, std::int64_t lock)
    : max_failures_(max_failures), window_(window), lock_(lock) {}

std::optional<std::int64_t> LoginThrottle::locked_for(const std::string& mobile, std::int64_t now) {
  std::lock_guard guard(mutex_);
  auto it = entries_.find(mobile);
  if (it == entries_.end() || it->second.locked_until <= now) {
    return std::nullopt;
  }
  return it->second.locked_until - now;
}

void LoginThrottle::record_failure(const std::string& mobile, std::int64_t now) {
  std::lock_guard guard(mutex_);
  if (entries_.size() > 10000) {
    // Someone is guessing across many mobiles; keep only what still matters.
    std::erase_if(entries_, [&](const auto& item) {
      const Entry& e = item.second;
      return e.locked_until <= now && (e.failures.empty() || now - e.failures.back() >= window_);
    });
  }
  Entry& entry = entries_[mobile];
  while (!entry.failures.empty() && now - entry.failures.front() >= window_) {
    entry.failures.pop_front();
  }
  entry.failures.push_back(now);
  if (static_cast<int>(entry.failures.size()) >= max_failures_) {
    entry.locked_until = now + lock_;
    entry.failures.clear();
  }
}

void LoginThrottle::record_success(const std::string& mobile) {
  std::lock_guard guard(mutex_);
  entries_.erase(mobile);
}

}  // namespace quoril
