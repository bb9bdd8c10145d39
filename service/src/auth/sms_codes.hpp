#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <variant>

namespace quoril {

// Verification codes per (mobile, channel): 6 digits, valid 5 minutes, at most one per
// minute, and dead after a few wrong guesses so 6 digits cannot be walked through.
class SmsCodes {
 public:
  static constexpr std::int64_t kValidSeconds = 300;
  static constexpr std::int64_t kResendSeconds = 60;
  static constexpr int kMaxWrongGuesses = 5;

  struct TooSoon {
    std::int64_t retry_after;  // seconds
  };

  explicit SmsCodes(std::function<std::string()> generate = nullptr);

  std::variant<std::string, TooSoon> issue(const std::string& mobile, const std::string& channel,
                                           std::int64_t now);
  // True and the code is used up when it matches; a wrong guess counts against the code.
  bool consume(const std::string& mobile, const std::string& channel, const std::string& code,
               std::int64_t now);

 private:
  struct Entry {
    std::string code;
    std::int64_t issued_at = 0;
    int wrong_guesses = 0;
  };

  void forget_stale(std::int64_t now);

  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::function<std::string()> generate_;
};

}  // namespace quoril
