#include "auth/search_limiter.hpp"

#include <gtest/gtest.h>

#include "limits_backends.hpp"

namespace quoril {
namespace {

constexpr std::int64_t kT0 = 1'700'000'040;  // a minute begins

class SearchLimiterTest : public ::testing::TestWithParam<std::string> {
 protected:
  std::unique_ptr<LimitsStore> store = test::make_limits_store(GetParam());
};

TEST_P(SearchLimiterTest, BurstThenOneLookupPerIntervalForEachUser) {
  SearchLimiter limiter(*store, "search", 10, 60);  // then one back every 6 s
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(limiter.admit(7, kT0)) << i;
  }
  EXPECT_FALSE(limiter.admit(7, kT0));
  EXPECT_TRUE(limiter.admit(8, kT0)) << "each user has a budget of his own";
  SearchLimiter other(*store, "detail", 10, 60);
  EXPECT_TRUE(other.admit(7, kT0)) << "each limiter too";

  // The burst is spent for the minute after it.
  for (std::int64_t t = kT0; t < kT0 + 65; t += 5) {
    EXPECT_FALSE(limiter.admit(7, t)) << t - kT0;
  }
  // Refused attempts cost nothing: from here, one back every 6 s.
  std::int64_t t = kT0 + 66;
  EXPECT_TRUE(limiter.admit(7, t));
  EXPECT_FALSE(limiter.admit(7, t + 5));
  EXPECT_TRUE(limiter.admit(7, t + 6));
  EXPECT_FALSE(limiter.admit(7, t + 6));
  // A quiet spell of two minutes gives the whole burst back.
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(limiter.admit(7, t + 200)) << i;
  }
  EXPECT_FALSE(limiter.admit(7, t + 200));
}

INSTANTIATE_TEST_SUITE_P(Stores, SearchLimiterTest, ::testing::ValuesIn(test::limits_backends()));

}  // namespace
}  // namespace quoril
