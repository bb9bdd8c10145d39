#include "realtime/rate_limit.hpp"

#include <gtest/gtest.h>

#include "realtime/typing_gate.hpp"

namespace quoril {
namespace {

using namespace std::chrono_literals;
using Verdict = FrameLimiter::Verdict;
const auto kT0 = TokenBucket::Clock::time_point{} + 1h;

TEST(TokenBucket, AllowsABurstThenTheRate) {
  TokenBucket bucket(10, 3, kT0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(bucket.take(kT0)) << i;
  }
  EXPECT_FALSE(bucket.take(kT0));
  EXPECT_FALSE(bucket.take(kT0 + 99ms));
  EXPECT_TRUE(bucket.take(kT0 + 100ms));
  EXPECT_FALSE(bucket.take(kT0 + 100ms));
  // A long pause refills to the burst, not beyond it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(bucket.take(kT0 + 1h)) << i;
  }
  EXPECT_FALSE(bucket.take(kT0 + 1h));
}

TEST(FrameLimiter, RefusesFramesOverTheRateAndClosesOnlyOnPersistentFlooding) {
  FrameLimiter limiter(10, 4, kT0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(limiter.admit(kT0), Verdict::Accept);
  }
  // Too eager (one frame every 60 ms at 10/s) for a long time: refusals, never closed.
  int refused = 0;
  for (int i = 1; i <= 200; ++i) {
    auto verdict = limiter.admit(kT0 + i * 60ms);
    ASSERT_NE(verdict, Verdict::Close) << i;
    refused += verdict == Verdict::Refuse;
  }
  EXPECT_GT(refused, 50);
  // A flood: the next few are refused, then the socket is given up.
  auto flood = kT0 + 20s;
  std::vector<Verdict> verdicts;
  for (int i = 0; i < 20; ++i) {
    verdicts.push_back(limiter.admit(flood));
  }
  EXPECT_EQ(verdicts.front(), Verdict::Accept);
  EXPECT_EQ(verdicts.back(), Verdict::Close);
}

TEST(TypingGate, OneNoticePerPairPerWindow) {
  TypingGate gate(1000ms);
  EXPECT_TRUE(gate.allow(1, 2, kT0));
  EXPECT_FALSE(gate.allow(1, 2, kT0 + 999ms));
  EXPECT_TRUE(gate.allow(2, 1, kT0)) << "the other direction is another pair";
  EXPECT_TRUE(gate.allow(1, 3, kT0));
  EXPECT_TRUE(gate.allow(1, 2, kT0 + 1000ms));
  EXPECT_FALSE(gate.allow(1, 2, kT0 + 1500ms));
}

TEST(TypingGate, ForgettingOldPairsDoesNotReopenACurrentWindow) {
  TypingGate gate(1000ms);
  ASSERT_TRUE(gate.allow(1, 2, kT0));
  // Enough other pairs, a little later, to make the table prune its old entries.
  for (std::int64_t peer = 100; peer < 5000; ++peer) {
    ASSERT_TRUE(gate.allow(7, peer, kT0 + 500ms));
  }
  EXPECT_FALSE(gate.allow(1, 2, kT0 + 600ms));
  EXPECT_FALSE(gate.allow(7, 100, kT0 + 1400ms));
  EXPECT_TRUE(gate.allow(7, 100, kT0 + 1500ms));
}

}  // namespace
}  // namespace quoril
