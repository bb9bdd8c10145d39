#pragma once

#include <chrono>

namespace quoril {

// Allows `per_second` events on average and bursts of up to `burst` at once.
class TokenBucket {
 public:
  using Clock = std::chrono::steady_clock;

  TokenBucket(double per_second, double burst, Clock::time_point now);
  // Spends one token if there is one.
  bool take(Clock::time_point now);

 private:
  double per_second_;
  double burst_;
  double tokens_;
  Clock::time_point last_;
};

// What one socket may send. Frames over the rate are refused one by one; refusals are
// forgiven at the same rate, so a client a little too eager only sees errors, while one that
// keeps flooding runs out of forgiveness and is disconnected.
class FrameLimiter {
 public:
  using Clock = TokenBucket::Clock;
  enum class Verdict { Accept, Refuse, Close };

  FrameLimiter(double per_second, double burst, Clock::time_point now);
  Verdict admit(Clock::time_point now);

 private:
  TokenBucket frames_;
  TokenBucket refusals_;
};

}  // namespace quoril
