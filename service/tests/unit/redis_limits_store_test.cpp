/*
 * Runs the login throttle and SMS codes over a RedisLimitsStore backed by a test Redis server,
 * then stops the server. Every throttle and code call must then throw LimitsUnavailable with
 * status 503, and the store's log callback must report a line containing "limits: ".
 */
#include "auth/redis_limits_store.hpp"

#include <gtest/gtest.h>

#include "auth/login_throttle.hpp"
#include "auth/sms_codes.hpp"
#include "redis_server.hpp"

namespace quoril {
namespace {

constexpr std::int64_t kT0 = 1'700'000'000;

// A limit that cannot be checked refuses (503), it never lets the request through.
TEST(RedisLimitsStore, RefusesWhenRedisIsGone) {
  auto server = std::make_unique<test::RedisServer>();
  std::vector<std::string> logged;
  // "gone:" is passed as the key prefix. The callback collects each logged line for the check at
  // the end.
  RedisLimitsStore store(*parse_redis_address(server->address()),
                         "gone:", [&](const std::string& line) { logged.push_back(line); });
  LoginThrottle throttle(store);
  SmsCodes codes(store, "sms");
  // A failure recorded while the server runs shows the store works before it goes away.
  throttle.record_failure("m", "a", kT0);
  EXPECT_FALSE(throttle.locked_for("m", "a", kT0));
  server.reset();

  // try/catch is used instead of EXPECT_THROW so the error's status field can be checked.
  try {
    throttle.locked_for("m", "a", kT0);
    ADD_FAILURE() << "a sign-in was judged without its throttle";
  } catch (const LimitsUnavailable& error) {
    EXPECT_EQ(error.status, 503);
  }
  EXPECT_THROW(throttle.record_failure("m", "a", kT0), LimitsUnavailable);
  EXPECT_THROW(codes.issue("13900000001", "register", "a", kT0), LimitsUnavailable);
  EXPECT_THROW(codes.consume("13900000001", "register", "123456", kT0), LimitsUnavailable);
  ASSERT_FALSE(logged.empty());
  EXPECT_NE(logged.front().find("limits: "), std::string::npos) << logged.front();
}

}  // namespace
}  // namespace quoril
