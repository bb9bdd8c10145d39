#include "api/search_limiter.hpp"

#include <gtest/gtest.h>

namespace quoril {
namespace {

using namespace std::chrono_literals;

struct FakeClock {
  SearchLimiter::Clock::time_point now{};
  SearchLimiter::Now source() {
    return [this] { return now; };
  }
};

TEST(SearchLimiter, BurstThenOneSearchPerRefillForEachUser) {
  FakeClock clock;
  SearchLimiter limiter(0.25, 3, clock.source());  // one search back every 4 s
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(limiter.admit(7)) << i;
  }
  EXPECT_FALSE(limiter.admit(7));
  EXPECT_TRUE(limiter.admit(8)) << "each user has a bucket of his own";

  clock.now += 3s;
  EXPECT_FALSE(limiter.admit(7)) << "not yet a whole search back";
  clock.now += 1s;
  EXPECT_TRUE(limiter.admit(7));
  EXPECT_FALSE(limiter.admit(7));

  // Refused attempts do not push the refill further away.
  for (int i = 0; i < 3; ++i) {
    clock.now += 1s;
    limiter.admit(7);
  }
  clock.now += 1s;
  EXPECT_TRUE(limiter.admit(7));
}

TEST(SearchLimiter, RemembersOnlyRecentSearchers) {
  FakeClock clock;
  SearchLimiter limiter(1.0, 2, clock.source());
  for (std::int64_t user = 1; user <= 100; ++user) {
    limiter.admit(user);
  }
  EXPECT_EQ(limiter.tracked(), 100u);
  clock.now += 1s;
  limiter.admit(1);
  EXPECT_EQ(limiter.tracked(), 100u) << "their buckets are not full again yet";
  clock.now += 1500ms;
  limiter.admit(101);
  EXPECT_EQ(limiter.tracked(), 2u) << "user 1, seen a second later, and the newcomer";
}

}  // namespace
}  // namespace quoril
