#include "auth/login_throttle.hpp"

#include <gtest/gtest.h>

namespace quoril {
namespace {

constexpr std::int64_t kT0 = 1'700'000'000;

TEST(LoginThrottle, FifthFailureInTenMinutesLocksForTenMinutes) {
  LoginThrottle throttle;
  for (int i = 0; i < 4; ++i) {
    throttle.record_failure("a", kT0 + i * 100);
  }
  EXPECT_FALSE(throttle.locked_for("a", kT0 + 400));
  throttle.record_failure("a", kT0 + 500);
  EXPECT_EQ(throttle.locked_for("a", kT0 + 500), 600);
  EXPECT_EQ(throttle.locked_for("a", kT0 + 1099), 1);
  EXPECT_FALSE(throttle.locked_for("a", kT0 + 1100));
  EXPECT_FALSE(throttle.locked_for("b", kT0 + 500)) << "other mobiles are not affected";
}

TEST(LoginThrottle, OldFailuresAndSuccessesDoNotCount) {
  LoginThrottle throttle;
  for (int i = 0; i < 4; ++i) {
    throttle.record_failure("a", kT0 + i);
  }
  throttle.record_failure("a", kT0 + 600);  // the first four are out of the window by now
  EXPECT_FALSE(throttle.locked_for("a", kT0 + 600));

  for (int i = 0; i < 4; ++i) {
    throttle.record_failure("b", kT0 + i);
  }
  throttle.record_success("b");
  throttle.record_failure("b", kT0 + 10);
  EXPECT_FALSE(throttle.locked_for("b", kT0 + 10));
}

}  // namespace
}  // namespace quoril
