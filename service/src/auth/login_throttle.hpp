#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "auth/growing_delay.hpp"

namespace quoril {

// Slows down password guessing with growing delays on three keys:
// - a mobile from one client address: 5 failures, then 30 s doubling up to 15 min. Someone
//   guessing from elsewhere therefore cannot lock the owner out of their own sign-in;
// - a client address, whatever mobiles it tries: 20 failures, then 2 s doubling up to 1 h;
// - a mobile from anywhere (guessing spread over many addresses): 50 failures, then 2 s
//   doubling up to 15 min. One address alone needs hours of its own delays to get there.
class LoginThrottle {
 public:
  // Seconds until a sign-in of `mobile` from `address` is accepted again, if it is blocked.
  std::optional<std::int64_t> locked_for(const std::string& mobile, const std::string& address,
                                         std::int64_t now);
  void record_failure(const std::string& mobile, const std::string& address, std::int64_t now);
  // The owner signed in: their own counts start over; the address keeps its record.
  void record_success(const std::string& mobile, const std::string& address);

 private:
  static std::string pair_key(const std::string& mobile, const std::string& address) {
    return mobile + "\n" + address;
  }

  std::mutex mutex_;
  GrowingDelay by_pair_{{5, 30, 900, 3600}};
  GrowingDelay by_address_{{20, 2, 3600, 3600}};
  GrowingDelay by_mobile_{{50, 2, 900, 24 * 3600}};
};

}  // namespace quoril
