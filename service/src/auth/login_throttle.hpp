#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace quoril {

// Slows down password guessing per mobile: after `max_failures` failed sign-ins within
// `window` seconds the mobile is refused for `lock` seconds, whatever password comes next.
class LoginThrottle {
 public:
  LoginThrottle(int max_failures = 5, std::int64_t window = 600, std::int64_t lock = 600);

  // Seconds left on a running lock, if any.
  std::optional<std::int64_t> locked_for(const std::string& mobile, std::int64_t now);
  void record_failure(const std::string& mobile, std::int64_t now);
  void record_success(const std::string& mobile);

 private:
  struct Entry {
    std::deque<std::int64_t> failures;
    std::int64_t locked_until = 0;
  };

  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  int max_failures_;
  std::int64_t window_;
  std::int64_t lock_;
};

}  // namespace quoril
