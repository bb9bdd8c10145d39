#include "auth/login_throttle.hpp"

#include <gtest/gtest.h>

namespace quoril {
namespace {

constexpr std::int64_t kT0 = 1'700'000'000;

TEST(LoginThrottle, DelayGrowsFromThirtySecondsAndIsCapped) {
  LoginThrottle throttle;
  for (int i = 0; i < 4; ++i) {
    throttle.record_failure("m", "a", kT0 + i);
  }
  EXPECT_FALSE(throttle.locked_for("m", "a", kT0 + 4));
  std::int64_t now = kT0 + 4;
  for (std::int64_t expected : {30, 60, 120, 240, 480, 900, 900}) {
    throttle.record_failure("m", "a", now);
    EXPECT_EQ(throttle.locked_for("m", "a", now), expected);
    now += expected;
    EXPECT_FALSE(throttle.locked_for("m", "a", now)) << "free again when the delay ends";
  }
  throttle.record_success("m", "a");
  throttle.record_failure("m", "a", now);
  EXPECT_FALSE(throttle.locked_for("m", "a", now)) << "a success starts over";
}

TEST(LoginThrottle, GuessingFromOneAddressDoesNotLockTheOwnerOut) {
  LoginThrottle throttle;
  for (int i = 0; i < 10; ++i) {
    throttle.record_failure("victim", "attacker", kT0);
  }
  EXPECT_TRUE(throttle.locked_for("victim", "attacker", kT0));
  EXPECT_FALSE(throttle.locked_for("victim", "owner", kT0));
}

TEST(LoginThrottle, AnAddressTryingManyMobilesIsSlowedDown) {
  LoginThrottle throttle;
  for (int i = 0; i < 19; ++i) {
    throttle.record_failure("m" + std::to_string(i), "a", kT0);
  }
  EXPECT_FALSE(throttle.locked_for("fresh", "a", kT0));
  throttle.record_failure("m19", "a", kT0);
  EXPECT_EQ(throttle.locked_for("fresh", "a", kT0), 2);
  EXPECT_FALSE(throttle.locked_for("fresh", "b", kT0));
  EXPECT_FALSE(throttle.locked_for("fresh", "a", kT0 + 3600 + 2)) << "forgotten after an hour";
}

TEST(LoginThrottle, GuessingSpreadOverManyAddressesIsSlowedDown) {
  LoginThrottle throttle;
  for (int i = 0; i < 50; ++i) {
    throttle.record_failure("m", "a" + std::to_string(i), kT0);
  }
  EXPECT_EQ(throttle.locked_for("m", "elsewhere", kT0), 2);
}

}  // namespace
}  // namespace quoril
