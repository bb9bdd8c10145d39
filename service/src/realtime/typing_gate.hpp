#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace quoril {

// Lets at most one typing notice per sender→receiver pair through per window, however fast
// a client sends them. Shared by all sockets (a sender may have several).
class TypingGate {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TypingGate(std::chrono::milliseconds window) : window_(window) {}
  bool allow(std::int64_t from, std::int64_t to, Clock::time_point now);

 private:
  struct PairHash {
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& pair) const noexcept;
  };

  std::chrono::milliseconds window_;
  std::mutex mutex_;
  std::unordered_map<std::pair<std::int64_t, std::int64_t>, Clock::time_point, PairHash> last_;
  std::size_t prune_at_ = 1024;
};

}  // namespace quoril
