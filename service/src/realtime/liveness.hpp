#pragma once

#include <chrono>

namespace quoril {

// Watches one socket's silence: after `ping_after` without a frame from the client the
// service pings it once; after `close_after` it gives the connection up.
class Liveness {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Action { None, Ping, Close };

  Liveness(std::chrono::milliseconds ping_after, std::chrono::milliseconds close_after,
           Clock::time_point now);

  void on_receive(Clock::time_point now);
  Action poll(Clock::time_point now);
  Clock::time_point next_deadline() const;

 private:
  std::chrono::milliseconds ping_after_;
  std::chrono::milliseconds close_after_;
  Clock::time_point last_receive_;
  bool pinged_ = false;
};

}  // namespace quoril
