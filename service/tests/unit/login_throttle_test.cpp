/*
 * Checks LoginThrottle on every limits store kind: the delay for one mobile and address, the count
 * for one address across mobiles, and a per-mobile backstop against failures spread over
 * addresses. The throttle keeps all its state in the store, and every call passes the time, so a
 * test moves time forward by adding to now.
 */
#include "auth/login_throttle.hpp"

#include <gtest/gtest.h>

#include "limits_backends.hpp"

namespace quoril {
namespace {

constexpr std::int64_t kT0 = 1'700'000'000;

class LoginThrottleTest : public ::testing::TestWithParam<std::string> {
 protected:
  std::unique_ptr<LimitsStore> store = test::make_limits_store(GetParam());
  // Declared after store, so the store it keeps its state in already exists when it is built.
  LoginThrottle throttle{*store};
};

TEST_P(LoginThrottleTest, DelayGrowsFromThirtySecondsAndIsCapped) {
  // Four failures for a mobile and address still leave it free; the fifth brings the first delay.
  for (int i = 0; i < 4; ++i) {
    throttle.record_failure("m", "a", kT0 + i);
  }
  EXPECT_FALSE(throttle.locked_for("m", "a", kT0 + 4));
  std::int64_t now = kT0 + 4;
  // Each further failure doubles the delay from 30 seconds until it is held at 900.
  for (std::int64_t expected : {30, 60, 120, 240, 480, 900, 900}) {
    throttle.record_failure("m", "a", now);
    EXPECT_EQ(throttle.locked_for("m", "a", now), expected);
    // Moving time on by exactly the delay reaches the moment the pair is free again.
    now += expected;
    EXPECT_FALSE(throttle.locked_for("m", "a", now)) << "free again when the delay ends";
  }
  throttle.record_success("m", "a", now);
  throttle.record_failure("m", "a", now);
  EXPECT_FALSE(throttle.locked_for("m", "a", now)) << "a success starts over";
}

TEST_P(LoginThrottleTest, GuessingFromOneAddressDoesNotLockTheOwnerOut) {
  // Ten failures lock only that mobile from that address.
  for (int i = 0; i < 10; ++i) {
    throttle.record_failure("victim", "attacker", kT0);
  }
  EXPECT_TRUE(throttle.locked_for("victim", "attacker", kT0));
  EXPECT_FALSE(throttle.locked_for("victim", "owner", kT0));
}

TEST_P(LoginThrottleTest, AnAddressTryingManyMobilesIsSlowedDown) {
  // Nineteen mobiles failing from one address lock nothing else there; the twentieth sets a
  // two-second delay for any mobile from it.
  for (int i = 0; i < 19; ++i) {
    throttle.record_failure("m" + std::to_string(i), "a", kT0);
  }
  EXPECT_FALSE(throttle.locked_for("fresh", "a", kT0));
  throttle.record_failure("m19", "a", kT0);
  EXPECT_EQ(throttle.locked_for("fresh", "a", kT0), 2);
  EXPECT_FALSE(throttle.locked_for("fresh", "b", kT0));
  // An hour plus that delay later the address's count is gone.
  EXPECT_FALSE(throttle.locked_for("fresh", "a", kT0 + 3600 + 2)) << "forgotten after an hour";
}

// Guessing spread over many addresses meets the backstop, which does not let strangers who
// keep failing hold the owner out at the address he signs in from.
TEST_P(LoginThrottleTest, TheBackstopSlowsSpreadGuessingButSparesTheOwnersAddress) {
  // A success records this address for the mobile, which the backstop later spares.
  throttle.record_success("m", "owner", kT0);
  std::int64_t now = kT0;
  for (int i = 0; i < 50; ++i) {
    throttle.record_failure("m", "a" + std::to_string(i), now);
  }
  // Fifty failures from fifty addresses give every other address a two-second delay for this
  // mobile.
  EXPECT_EQ(throttle.locked_for("m", "elsewhere", now), 2);
  // Strangers keep it up for a day, failing each time the delay runs out.
  for (int i = 0; now < kT0 + 24 * 3600; ++i) {
    // Moves time on by the current delay, or not at all when none is set.
    now += throttle.locked_for("m", "elsewhere", now).value_or(0);
    throttle.record_failure("m", "b" + std::to_string(i), now);
  }
  EXPECT_EQ(throttle.locked_for("m", "elsewhere", now), 900);
  EXPECT_FALSE(throttle.locked_for("m", "owner", now)) << "the owner's address is spared";
  throttle.record_success("m", "owner", now);
  EXPECT_EQ(throttle.locked_for("m", "elsewhere", now), 900)
      << "the owner signing in does not reset it for them";
}

INSTANTIATE_TEST_SUITE_P(Stores, LoginThrottleTest, ::testing::ValuesIn(test::limits_backends()));

}  // namespace
}  // namespace quoril
