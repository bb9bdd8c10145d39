/*
 * A token bucket refills continuously up to burst. A frame limiter pairs two such buckets: one
 * admits frames, the other allows refusals.
 */
#include "realtime/rate_limit.hpp"

#include <algorithm>

namespace quoril {

TokenBucket::TokenBucket(double per_second, double burst, Clock::time_point now)
    : per_second_(per_second), burst_(burst), tokens_(burst), last_(now) {}

bool TokenBucket::take(Clock::time_point now) {
  if (now > last_) {
    std::chrono::duration<double> elapsed = now - last_;
    tokens_ = std::min(burst_, tokens_ + elapsed.count() * per_second_);
    last_ = now;
  }
  if (tokens_ < 1.0) {
    return false;
  }
  tokens_ -= 1.0;
  return true;
}

FrameLimiter::FrameLimiter(double per_second, double burst, Clock::time_point now)
    : frames_(per_second, burst, now), refusals_(per_second, burst, now) {}

FrameLimiter::Verdict FrameLimiter::admit(Clock::time_point now) {
  if (frames_.take(now)) {
    return Verdict::Accept;
  }
  // Once the frame tokens run out, each refusal costs a token from the second bucket; when that
  // bucket is empty too, the verdict is Close.
  return refusals_.take(now) ? Verdict::Refuse : Verdict::Close;
}

}  // namespace quoril
