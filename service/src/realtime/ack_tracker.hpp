#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "realtime/connection.hpp"

namespace quoril {

// Events sent on one socket that wait for the client's `ack`. A frame not acknowledged in
// time is sent again unchanged (same ackid) up to `max_resends` times, then given up.
//
// Every frame waits the same interval, so frames fall due in the order they were added or
// last resent: a queue in that order finds the due ones without looking at the rest. An
// acknowledged frame leaves its queue entry behind, skipped when it reaches the front.
class AckTracker {
 public:
  using Clock = std::chrono::steady_clock;

  AckTracker(std::chrono::milliseconds interval, int max_resends);

  void add(const std::string& ackid, SharedText frame, Clock::time_point now);
  bool acknowledge(const std::string& ackid);
  // Frames to send again now.
  std::vector<SharedText> take_due(Clock::time_point now);
  std::optional<Clock::time_point> next_due();
  std::size_t pending() const { return pending_.size(); }

 private:
  struct Pending {
    SharedText frame;
    Clock::time_point due;
    int resends = 0;
  };
  struct Due {
    Clock::time_point at;
    std::string ackid;
  };

  // The pending entry `due` refers to, or nothing when it is stale.
  Pending* live(const Due& due);
  void drop_stale_front();

  std::chrono::milliseconds interval_;
  int max_resends_;
  std::unordered_map<std::string, Pending> pending_;
  std::deque<Due> queue_;
};

}  // namespace quoril
