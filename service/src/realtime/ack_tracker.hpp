#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quoril {

// Events sent on one socket that wait for the client's `ack`. A frame not acknowledged in
// time is sent again unchanged (same ackid) up to `max_resends` times, then given up.
class AckTracker {
 public:
  using Clock = std::chrono::steady_clock;

  AckTracker(std::chrono::milliseconds interval, int max_resends);

  void add(const std::string& ackid, std::string frame, Clock::time_point now);
  bool acknowledge(const std::string& ackid);
  // Frames to send again now.
  std::vector<std::string> take_due(Clock::time_point now);
  std::optional<Clock::time_point> next_due() const;
  std::size_t pending() const { return pending_.size(); }

 private:
  struct Pending {
    std::string frame;
    Clock::time_point due;
    int resends = 0;
  };

  std::chrono::milliseconds interval_;
  int max_resends_;
  std::map<std::string, Pending> pending_;
};

}  // namespace quoril
