/*
 * Tracks frames awaiting acknowledgement with a map keyed by ackid and a deque of due times in
 * scheduling order. acknowledge only erases from the map, and live() treats a deque entry as stale
 * unless the map still holds that ackid with the same due time. take_due resends and reschedules
 * the due frames, or drops them after max_resends, and next_due tells the caller when to call it
 * next.
 */
#include "realtime/ack_tracker.hpp"

namespace quoril {

AckTracker::AckTracker(std::chrono::milliseconds interval, int max_resends)
    : interval_(interval), max_resends_(max_resends) {}

void AckTracker::add(const std::string& ackid, SharedText frame, Clock::time_point now) {
  auto due = now + interval_;
  pending_.insert_or_assign(ackid, Pending{std::move(frame), due, 0});
  queue_.push_back({due, ackid});
}

bool AckTracker::acknowledge(const std::string& ackid) {
  return pending_.erase(ackid) > 0;
}

AckTracker::Pending* AckTracker::live(const Due& due) {
  auto it = pending_.find(due.ackid);
  return it != pending_.end() && it->second.due == due.at ? &it->second : nullptr;
}

void AckTracker::drop_stale_front() {
  while (!queue_.empty() && !live(queue_.front())) {
    queue_.pop_front();
  }
}

std::vector<SharedText> AckTracker::take_due(Clock::time_point now) {
  std::vector<SharedText> frames;
  while (!queue_.empty() && queue_.front().at <= now) {
    auto due = std::move(queue_.front());
    queue_.pop_front();
    Pending* entry = live(due);
    if (!entry) {
      continue;
    }
    // With max_resends 2, a frame is sent, resent twice, then erased at its third deadline.
    if (entry->resends >= max_resends_) {
      pending_.erase(due.ackid);
      continue;
    }
    ++entry->resends;
    entry->due = now + interval_;
    frames.push_back(entry->frame);
    queue_.push_back({entry->due, std::move(due.ackid)});
  }
  drop_stale_front();
  return frames;
}

std::optional<AckTracker::Clock::time_point> AckTracker::next_due() {
  drop_stale_front();
  if (queue_.empty()) {
    return std::nullopt;
  }
  return queue_.front().at;
}

}  // namespace quoril
