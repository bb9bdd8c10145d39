/*
 * Tests AckTracker's resend schedule against a fixed clock. A frame added at some time comes due
 * one interval later, and take_due keeps handing it back until it is acknowledged or has used all
 * its resends.
 */
#include "realtime/ack_tracker.hpp"

#include <gtest/gtest.h>

namespace quoril {
namespace {

using namespace std::chrono_literals;
// An hour past the clock's epoch keeps every test time well above zero.
const auto kT0 = AckTracker::Clock::time_point{} + 1h;

SharedText text(std::string value) {
  return std::make_shared<const std::string>(std::move(value));
}

std::vector<std::string> texts(const std::vector<SharedText>& frames) {
  std::vector<std::string> out;
  for (const auto& frame : frames) {
    out.push_back(*frame);
  }
  return out;
}

TEST(AckTracker, ResendsTheSameFrameABoundedNumberOfTimes) {
  AckTracker acks(3000ms, 2);
  acks.add("a1", text("frame-a"), kT0);
  EXPECT_EQ(acks.next_due(), kT0 + 3000ms);
  EXPECT_TRUE(acks.take_due(kT0 + 2999ms).empty());
  EXPECT_EQ(texts(acks.take_due(kT0 + 3000ms)), std::vector<std::string>{"frame-a"});
  EXPECT_EQ(texts(acks.take_due(kT0 + 6000ms)), std::vector<std::string>{"frame-a"});
  // With 2 resends the frame comes back at 3000 and 6000 ms. At 9000 ms it is dropped rather than
  // sent a third time.
  EXPECT_TRUE(acks.take_due(kT0 + 9000ms).empty()) << "given up after two resends";
  EXPECT_EQ(acks.pending(), 0u);
  EXPECT_FALSE(acks.next_due());
}

TEST(AckTracker, AcknowledgedFramesAreNotResent) {
  AckTracker acks(1000ms, 3);
  acks.add("a1", text("frame-a"), kT0);
  acks.add("a2", text("frame-b"), kT0 + 500ms);
  EXPECT_TRUE(acks.acknowledge("a1"));
  EXPECT_FALSE(acks.acknowledge("a1"));
  EXPECT_FALSE(acks.acknowledge("unknown"));
  // a1 is gone, so the earliest due frame is a2: added at 500 ms plus the 1000 ms interval gives
  // 1500 ms.
  EXPECT_EQ(acks.next_due(), kT0 + 1500ms);
  EXPECT_EQ(texts(acks.take_due(kT0 + 1500ms)), std::vector<std::string>{"frame-b"});
}

TEST(AckTracker, DueOrderSurvivesAcknowledgementsAndResends) {
  AckTracker acks(1000ms, 1);
  for (int i = 0; i < 5; ++i) {
    acks.add("a" + std::to_string(i), text("f" + std::to_string(i)), kT0 + i * 100ms);
  }
  acks.acknowledge("a0");
  acks.acknowledge("a2");
  EXPECT_EQ(acks.next_due(), kT0 + 1100ms) << "the acknowledged first frame no longer counts";
  // a1 is due at 1100 ms and a3 at 1300 ms, so both are taken. a4 is not due until 1400 ms.
  EXPECT_EQ(texts(acks.take_due(kT0 + 1300ms)), (std::vector<std::string>{"f1", "f3"}));
  acks.add("a5", text("f5"), kT0 + 1350ms);
  // f4, due at 1400 ms, is now the earliest. f5 comes due at 2350 ms.
  EXPECT_EQ(acks.next_due(), kT0 + 1400ms);
  // f1 and f3 have used their one resend and are dropped when due again, so only f4 and f5 come
  // back at 2400 ms.
  EXPECT_EQ(texts(acks.take_due(kT0 + 2400ms)), (std::vector<std::string>{"f4", "f5"}));
  EXPECT_TRUE(acks.take_due(kT0 + 5000ms).empty());
  EXPECT_EQ(acks.pending(), 0u);
}

}  // namespace
}  // namespace quoril
