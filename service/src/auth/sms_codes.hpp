#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "auth/limits_store.hpp"

namespace quoril {

// Verification codes per (mobile, channel): 6 digits, valid 5 minutes, at most one per minute.
// A code dies after a few wrong guesses, and wrong guesses also count per number for the day,
// so asking for new codes does not buy more guesses. Each number and each client address gets
// a limited number of codes a day. The state lives in a LimitsStore, so with a shared one any
// instance checks a code another sent.
class SmsCodes {
 public:
  static constexpr std::int64_t kValidSeconds = 300;
  static constexpr std::int64_t kResendSeconds = 60;
  static constexpr int kMaxWrongGuesses = 5;  // per code
  static constexpr std::int64_t kDaySeconds = 24 * 3600;
  static constexpr int kWrongGuessesPerDay = 10;  // per number, over all its codes
  static constexpr int kCodesPerNumberPerDay = 10;
  static constexpr int kCodesPerAddressPerDay = 30;

  struct TooSoon {
    std::int64_t retry_after;  // seconds
  };
  struct DailyLimit {
    bool per_address;  // else per number
  };

  // `kind` ("sms", "email") keeps these codes apart from other SmsCodes on the same store.
  SmsCodes(LimitsStore& store, std::string kind, std::function<std::string()> generate = nullptr);

  // Applies the limits and makes a code. With `make_code` false the limits are spent just
  // the same but no code is made (an empty one is returned): for a number the code would be
  // of no use to, which must not be told apart from the others.
  std::variant<std::string, TooSoon, DailyLimit> issue(const std::string& mobile,
                                                       const std::string& channel,
                                                       const std::string& address, std::int64_t now,
                                                       bool make_code = true);
  // True and the code is used up when it matches and `accept` (run only then) agrees. A wrong
  // guess, or a refusal by `accept`, counts against the code and the number's guesses for
  // the day.
  bool consume(
      const std::string& mobile, const std::string& channel, const std::string& code,
      std::int64_t now, const std::function<bool()>& accept = [] { return true; });

 private:
  LimitsStore& store_;
  std::string kind_;
  std::function<std::string()> generate_;
};

}  // namespace quoril
