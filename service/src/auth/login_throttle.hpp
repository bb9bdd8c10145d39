#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "auth/growing_delay.hpp"
#include "auth/limits_store.hpp"

namespace quoril {

// Slows down password guessing with growing delays. Client addresses are the resolved ones
// (http/client_address.hpp), never a proxy's.
// - The lockout is per mobile and client address together: 5 failures, then 30 s doubling up
//   to 15 min. Someone guessing from elsewhere does not lock the owner out of his own sign-in.
// - A client address, whatever mobiles it tries: 20 failures, then 2 s doubling up to 1 h.
// - The backstop, per mobile from anywhere (guessing spread over many addresses): 50
//   failures, then 2 s doubling up to 15 min. It spares the addresses the owner signed in
//   from in the last 30 days, so strangers who keep it up cannot lock him out there; a
//   success does not reset it, or signing in would hand them a fresh budget.
class LoginThrottle {
 public:
  static constexpr std::int64_t kKnownClientSeconds = 30 * 24 * 3600;

  explicit LoginThrottle(LimitsStore& store) : store_(store) {}

  // Seconds until a sign-in of `mobile` from `address` is accepted again, if it is blocked.
  std::optional<std::int64_t> locked_for(const std::string& mobile, const std::string& address,
                                         std::int64_t now);
  void record_failure(const std::string& mobile, const std::string& address, std::int64_t now);
  // The owner signed in from `address`: that pair starts over and the address is his.
  void record_success(const std::string& mobile, const std::string& address, std::int64_t now);

 private:
  static std::string pair_key(const std::string& mobile, const std::string& address) {
    return mobile + "\n" + address;
  }

  LimitsStore& store_;
  GrowingDelay by_pair_{store_, "login:pair", {5, 30, 900, 3600}};
  GrowingDelay by_address_{store_, "login:address", {20, 2, 3600, 3600}};
  GrowingDelay by_mobile_{store_, "login:mobile", {50, 2, 900, 24 * 3600}};
};

}  // namespace quoril
