#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <variant>

#include "auth/expiring_map.hpp"

namespace quoril {

// Verification codes per (mobile, channel): 6 digits, valid 5 minutes, at most one per minute.
// A code dies after a few wrong guesses, and wrong guesses also count per number for the day,
// so asking for new codes does not buy more guesses. Each number and each client address gets
// a limited number of codes a day.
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

  explicit SmsCodes(std::function<std::string()> generate = nullptr);

  std::variant<std::string, TooSoon, DailyLimit> issue(const std::string& mobile,
                                                       const std::string& channel,
                                                       const std::string& address,
                                                       std::int64_t now);
  // True and the code is used up when it matches and `accept` (run only then) agrees. A wrong
  // guess, or a refusal by `accept`, counts against the code and the number's guesses for
  // the day.
  bool consume(
      const std::string& mobile, const std::string& channel, const std::string& code,
      std::int64_t now, const std::function<bool()>& accept = [] { return true; });
  // Entries held (codes, numbers, addresses): bounded by what the last day brought.
  std::size_t size();

 private:
  struct Code {
    std::string code;
    std::int64_t issued_at = 0;
    int wrong_guesses = 0;
  };
  // One fixed day from the first code: codes sent and wrong guesses within it.
  struct Day {
    int codes = 0;
    int wrong_guesses = 0;
  };

  Day& day_of(ExpiringMap<Day>& days, const std::string& key, std::int64_t now);
  void forget_expired(std::int64_t now);

  std::mutex mutex_;
  ExpiringMap<Code> codes_;
  ExpiringMap<Day> numbers_;
  ExpiringMap<Day> addresses_;
  std::function<std::string()> generate_;
};

}  // namespace quoril
