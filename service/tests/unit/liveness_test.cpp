/*
 * Checks the per-connection timer: after the ping interval of silence it asks for one ping, after
 * the close interval it asks to close, and every received frame restarts both intervals.
 */
#include "realtime/liveness.hpp"

#include <gtest/gtest.h>

namespace quoril {
namespace {

using namespace std::chrono_literals;
using Action = Liveness::Action;
// An hour past the clock's epoch, so every time used is a positive offset.
const auto kT0 = Liveness::Clock::time_point{} + 1h;

TEST(Liveness, SilentSocketIsPingedOnceThenClosed) {
  Liveness live(25s, 60s, kT0);
  EXPECT_EQ(live.next_deadline(), kT0 + 25s);
  EXPECT_EQ(live.poll(kT0 + 24s), Action::None);
  EXPECT_EQ(live.poll(kT0 + 25s), Action::Ping);
  EXPECT_EQ(live.poll(kT0 + 30s), Action::None);
  EXPECT_EQ(live.next_deadline(), kT0 + 60s);
  EXPECT_EQ(live.poll(kT0 + 60s), Action::Close);
}

TEST(Liveness, AnyFrameFromTheClientResetsTheWatch) {
  Liveness live(25s, 60s, kT0);
  EXPECT_EQ(live.poll(kT0 + 26s), Action::Ping);
  // After a frame at 50s the next ping is due at 75s and the close at 110s.
  live.on_receive(kT0 + 50s);
  EXPECT_EQ(live.poll(kT0 + 70s), Action::None);
  EXPECT_EQ(live.poll(kT0 + 75s), Action::Ping);
  EXPECT_EQ(live.poll(kT0 + 109s), Action::None);
  EXPECT_EQ(live.poll(kT0 + 110s), Action::Close);
}

}  // namespace
}  // namespace quoril
