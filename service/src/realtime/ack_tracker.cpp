#include "realtime/ack_tracker.hpp"

namespace quoril {

AckTracker::AckTracker(std::chrono::milliseconds interval, int max_resends)
    : interval_(interval), max_resends_(max_resends) {}

void AckTracker::add(const std::string& ackid, std::string frame, Clock::time_point now) {
  pending_[ackid] = Pending{std::move(frame), now + interval_, 0};
}

bool AckTracker::acknowledge(const std::string& ackid) {
  return pending_.erase(ackid) > 0;
}

std::vector<std::string> AckTracker::take_due(Clock::time_point now) {
  std::vector<std::string> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    Pending& entry = it->second;
    if (entry.due > now) {
      ++it;
    } else if (entry.resends >= max_resends_) {
      it = pending_.erase(it);
    } else {
      ++entry.resends;
      entry.due = now + interval_;
      due.push_back(entry.frame);
      ++it;
    }
  }
  return due;
}

std::optional<AckTracker::Clock::time_point> AckTracker::next_due() const {
  std::optional<Clock::time_point> next;
  for (const auto& [ackid, entry] : pending_) {
    if (!next || entry.due < *next) {
      next = entry.due;
    }
  }
  return next;
}

}  // namespace quoril
