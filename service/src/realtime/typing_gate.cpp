#include "realtime/typing_gate.hpp"

#include <algorithm>
#include <functional>

namespace quoril {

std::size_t TypingGate::PairHash::operator()(
    const std::pair<std::int64_t, std::int64_t>& pair) const noexcept {
  return std::hash<std::int64_t>{}(pair.first) * 31 + std::hash<std::int64_t>{}(pair.second);
}

bool TypingGate::allow(std::int64_t from, std::int64_t to, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto [it, inserted] = last_.try_emplace({from, to}, now);
  if (!inserted) {
    if (now - it->second < window_) {
      return false;
    }
    it->second = now;
  }
  // Pairs whose window has passed carry no information; dropping them whenever the table has
  // doubled keeps it as small as the set of people typing right now, at constant cost per call.
  if (last_.size() >= prune_at_) {
    std::erase_if(last_, [&](const auto& entry) { return now - entry.second >= window_; });
    prune_at_ = std::max<std::size_t>(1024, last_.size() * 2);
  }
  return true;
}

}  // namespace quoril
