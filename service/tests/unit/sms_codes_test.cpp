#include "auth/sms_codes.hpp"

#include <gtest/gtest.h>

namespace quoril {
namespace {

constexpr std::int64_t kT0 = 1'700'000'000;
const std::string kMobile = "13900000001";

std::string issued_code(SmsCodes& codes, const std::string& channel, std::int64_t now) {
  auto result = codes.issue(kMobile, channel, now);
  EXPECT_TRUE(std::holds_alternative<std::string>(result));
  return std::holds_alternative<std::string>(result) ? std::get<std::string>(result) : "";
}

TEST(SmsCodes, CodeHasSixDigitsAndWorksOnce) {
  SmsCodes codes;
  auto code = issued_code(codes, "register", kT0);
  ASSERT_EQ(code.size(), 6u);
  EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_FALSE(codes.consume(kMobile, "forget_account", code, kT0 + 1)) << "channels are separate";
  EXPECT_TRUE(codes.consume(kMobile, "register", code, kT0 + 1));
  EXPECT_FALSE(codes.consume(kMobile, "register", code, kT0 + 2));
}

TEST(SmsCodes, OnePerMinuteAndValidForFiveMinutes) {
  int counter = 0;
  SmsCodes codes([&] { return "00000" + std::to_string(++counter); });
  auto first = issued_code(codes, "register", kT0);
  auto refused = codes.issue(kMobile, "register", kT0 + 59);
  ASSERT_TRUE(std::holds_alternative<SmsCodes::TooSoon>(refused));
  EXPECT_EQ(std::get<SmsCodes::TooSoon>(refused).retry_after, 1);
  EXPECT_TRUE(std::holds_alternative<std::string>(codes.issue(kMobile, "forget_account", kT0 + 1)));

  auto second = issued_code(codes, "register", kT0 + 60);
  EXPECT_FALSE(codes.consume(kMobile, "register", first, kT0 + 61))
      << "a new code replaces the old";
  EXPECT_FALSE(codes.consume(kMobile, "register", second, kT0 + 60 + 300)) << "expired";

  auto third = issued_code(codes, "register", kT0 + 1000);
  EXPECT_TRUE(codes.consume(kMobile, "register", third, kT0 + 1000 + 299));
}

TEST(SmsCodes, TooManyWrongGuessesKillTheCode) {
  SmsCodes codes([] { return std::string("123456"); });
  issued_code(codes, "register", kT0);
  for (int i = 0; i < SmsCodes::kMaxWrongGuesses; ++i) {
    EXPECT_FALSE(codes.consume(kMobile, "register", "000000", kT0 + 1));
  }
  EXPECT_FALSE(codes.consume(kMobile, "register", "123456", kT0 + 2));
}

}  // namespace
}  // namespace quoril
