#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "realtime/rate_limit.hpp"

namespace quoril {

// Searches one user may run: a burst, then a steady trickle. Looking people up by mobile
// number must not turn into walking the number space.
class SearchLimiter {
 public:
  using Clock = TokenBucket::Clock;
  using Now = std::function<Clock::time_point()>;

  SearchLimiter(double per_second, double burst, Now now = Clock::now);
  // Spends one search of the user's; false when he has none left for now.
  bool admit(std::int64_t user_id);
  // Users currently remembered.
  std::size_t tracked();

 private:
  struct Entry {
    TokenBucket bucket;
    Clock::time_point last;
  };
  // Users idle long enough to have a full bucket again are forgotten, so the map only holds
  // the recent searchers.
  void forget_idle(Clock::time_point now);

  double per_second_;
  double burst_;
  Now now_;
  std::mutex mutex_;
  std::unordered_map<std::int64_t, Entry> users_;
  Clock::time_point last_sweep_;
};

}  // namespace quoril
