/*
 * Unit tests for the doubling wait of AcceptBackoff and the slot counting of ConnectionLimit.
 */
#include "net/accept_backoff.hpp"

#include <gtest/gtest.h>

#include "net/connection_limit.hpp"

namespace quoril {
namespace {

using namespace std::chrono_literals;

TEST(AcceptBackoff, DoublesUpToTheLongestAndResetsOnSuccess) {
  AcceptBackoff backoff(10ms, 100ms);
  EXPECT_FALSE(backoff.failing());
  std::vector<std::chrono::milliseconds> waits;
  for (int i = 0; i < 6; ++i) {
    waits.push_back(backoff.failed());
  }
  // Each failure doubles the wait from 10 ms: 10, 20, 40, 80, then 160 is capped at the 100 ms
  // longest.
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{10ms, 20ms, 40ms, 80ms, 100ms, 100ms}));
  EXPECT_TRUE(backoff.failing());
  backoff.succeeded();
  EXPECT_FALSE(backoff.failing());
  EXPECT_EQ(backoff.failed(), 10ms);
}

TEST(ConnectionLimit, SlotsAreGivenBackWhenTheirConnectionEnds) {
  ConnectionLimit limit(2);
  auto first = limit.try_acquire();
  std::optional<ConnectionLimit::Slot> second = limit.try_acquire();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(limit.try_acquire());
  {
    // Handing a slot on (to the socket an HTTP connection became) keeps it taken.
    ConnectionLimit::Slot moved(std::move(*second));
    // After the move and the reset, only moved holds the second slot, so the limit stays full.
    second.reset();
    EXPECT_FALSE(limit.try_acquire());
  }
  // Leaving the block destroyed moved, which gave back one slot while first still holds the other.
  EXPECT_EQ(limit.open(), 1u);
  EXPECT_TRUE(limit.try_acquire());
}

}  // namespace
}  // namespace quoril
