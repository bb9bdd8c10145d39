/*
 * Records when the client was last heard from and whether a ping has gone out since then. poll
 * maps the silence to an action, and next_deadline says when polling next matters.
 */
#include "realtime/liveness.hpp"

namespace quoril {

Liveness::Liveness(std::chrono::milliseconds ping_after, std::chrono::milliseconds close_after,
                   Clock::time_point now)
    : ping_after_(ping_after), close_after_(close_after), last_receive_(now) {}

void Liveness::on_receive(Clock::time_point now) {
  last_receive_ = now;
  pinged_ = false;
}

Liveness::Action Liveness::poll(Clock::time_point now) {
  auto silent = now - last_receive_;
  if (silent >= close_after_) {
    return Action::Close;
  }
  if (!pinged_ && silent >= ping_after_) {
    pinged_ = true;
    return Action::Ping;
  }
  return Action::None;
}

Liveness::Clock::time_point Liveness::next_deadline() const {
  // After the ping, or when ping_after is not shorter than close_after, only the close deadline
  // remains.
  return last_receive_ + (pinged_ || ping_after_ >= close_after_ ? close_after_ : ping_after_);
}

}  // namespace quoril
