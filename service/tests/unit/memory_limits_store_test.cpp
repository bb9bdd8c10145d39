#include "auth/memory_limits_store.hpp"

#include <gtest/gtest.h>

#include "auth/sms_codes.hpp"

namespace quoril {
namespace {

constexpr std::int64_t kT0 = 1'700'000'000;

// One instance alone holds codes and throttles in memory: what a day of traffic left behind
// must go once it expires, without anyone asking for those keys again.
TEST(MemoryLimitsStore, ExpiredEntriesAreForgotten) {
  MemoryLimitsStore store;
  SmsCodes codes(store, "sms");
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(std::holds_alternative<std::string>(codes.issue(
        "1370000" + std::to_string(1000 + i), "register", "192.0.2." + std::to_string(i), kT0)));
  }
  EXPECT_EQ(store.size(), 400u) << "per code: resend gap, code, number and address counts";
  codes.issue("13900000001", "register", "192.0.2.1", kT0 + SmsCodes::kDaySeconds);
  EXPECT_EQ(store.size(), 4u) << "only the newest code's entries remain";
}

}  // namespace
}  // namespace quoril
