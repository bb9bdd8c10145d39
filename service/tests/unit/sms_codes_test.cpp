/*
 * Runs SmsCodes over each backend that test::limits_backends names. issue returns a variant:
 * either the code string, TooSoon with retry_after, or DailyLimit with per_address. consume
 * accepts a code for its mobile, channel and kind once. Tests pass a fixed or counting generator
 * when they must know the code, and move the clock only through now. Codes, guess counts and daily
 * counts all live in the shared LimitsStore, so two SmsCodes on one store and kind see each
 * other's codes.
 */
#include "auth/sms_codes.hpp"

#include <gtest/gtest.h>

#include "limits_backends.hpp"

namespace quoril {
namespace {

constexpr std::int64_t kT0 = 1'700'000'000;
const std::string kMobile = "13900000001";
const std::string kAddress = "192.0.2.1";

// Records a failure unless issue produced a code, and returns "" then so the test can carry on.
std::string issued_code(SmsCodes& codes, const std::string& channel, std::int64_t now,
                        const std::string& mobile = kMobile,
                        const std::string& address = kAddress) {
  auto result = codes.issue(mobile, channel, address, now);
  EXPECT_TRUE(std::holds_alternative<std::string>(result)) << mobile << " at " << now - kT0;
  return std::holds_alternative<std::string>(result) ? std::get<std::string>(result) : "";
}

class SmsCodesTest : public ::testing::TestWithParam<std::string> {
 protected:
  std::unique_ptr<LimitsStore> store = test::make_limits_store(GetParam());
};

// A code is tied to its channel and works once: the same code is refused on another channel and on
// a second try.
TEST_P(SmsCodesTest, CodeHasSixDigitsAndWorksOnce) {
  SmsCodes codes(*store, "sms");
  auto code = issued_code(codes, "register", kT0);
  ASSERT_EQ(code.size(), 6u);
  EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_FALSE(codes.consume(kMobile, "forget_account", code, kT0 + 1)) << "channels are separate";
  EXPECT_TRUE(codes.consume(kMobile, "register", code, kT0 + 1));
  EXPECT_FALSE(codes.consume(kMobile, "register", code, kT0 + 2));
}

// The counting generator yields "000001", "000002", and so on. A second issue at 59 s is refused
// with retry_after 1 (60 − 59), while another channel is not held back. A code is good at 299 s
// after issue and not at 300 s, and a newer code voids the older one.
TEST_P(SmsCodesTest, OnePerMinuteAndValidForFiveMinutes) {
  int counter = 0;
  SmsCodes codes(*store, "sms", [&] { return "00000" + std::to_string(++counter); });
  auto first = issued_code(codes, "register", kT0);
  auto refused = codes.issue(kMobile, "register", kAddress, kT0 + 59);
  ASSERT_TRUE(std::holds_alternative<SmsCodes::TooSoon>(refused));
  EXPECT_EQ(std::get<SmsCodes::TooSoon>(refused).retry_after, 1);
  issued_code(codes, "forget_account", kT0 + 1);

  auto second = issued_code(codes, "register", kT0 + 60);
  EXPECT_FALSE(codes.consume(kMobile, "register", first, kT0 + 61))
      << "a new code replaces the old";
  EXPECT_FALSE(codes.consume(kMobile, "register", second, kT0 + 60 + 300)) << "expired";

  auto third = issued_code(codes, "register", kT0 + 1000);
  EXPECT_TRUE(codes.consume(kMobile, "register", third, kT0 + 1000 + 299));
}

// kMaxWrongGuesses wrong tries kill the code even for the right digits. The remaining guesses up
// to kWrongGuessesPerDay are spread over later codes, and once they are spent no code works until
// kDaySeconds have passed.
TEST_P(SmsCodesTest, WrongGuessesKillTheCodeAndNewCodesDoNotBuyMore) {
  SmsCodes codes(*store, "sms", [] { return std::string("123456"); });
  issued_code(codes, "register", kT0);
  for (int i = 0; i < SmsCodes::kMaxWrongGuesses; ++i) {
    EXPECT_FALSE(codes.consume(kMobile, "register", "000000", kT0 + 1));
  }
  EXPECT_FALSE(codes.consume(kMobile, "register", "123456", kT0 + 2)) << "the code is dead";

  issued_code(codes, "register", kT0 + 60);
  for (int i = 0; i < SmsCodes::kWrongGuessesPerDay - SmsCodes::kMaxWrongGuesses; ++i) {
    EXPECT_FALSE(codes.consume(kMobile, "register", "000000", kT0 + 61));
  }
  issued_code(codes, "register", kT0 + 120);
  EXPECT_FALSE(codes.consume(kMobile, "register", "123456", kT0 + 121))
      << "the day's guesses are used up, whatever the code";

  issued_code(codes, "register", kT0 + SmsCodes::kDaySeconds);
  EXPECT_TRUE(codes.consume(kMobile, "register", "123456", kT0 + SmsCodes::kDaySeconds + 1));
}

// Each issue uses a new address and waits 60 s, so only the number's daily count stops it. The
// number is accepted again one day later. Different numbers from one address need no wait between
// them and run into the per-address limit instead.
TEST_P(SmsCodesTest, DailyLimitsPerNumberAndPerAddress) {
  SmsCodes codes(*store, "sms");
  std::int64_t now = kT0;
  for (int i = 0; i < SmsCodes::kCodesPerNumberPerDay; ++i, now += 60) {
    issued_code(codes, "register", now, kMobile, "198.51.100." + std::to_string(i));
  }
  auto refused = codes.issue(kMobile, "register", "203.0.113.9", now);
  ASSERT_TRUE(std::holds_alternative<SmsCodes::DailyLimit>(refused));
  EXPECT_FALSE(std::get<SmsCodes::DailyLimit>(refused).per_address);
  issued_code(codes, "register", kT0 + SmsCodes::kDaySeconds, kMobile, "203.0.113.9");

  for (int i = 0; i < SmsCodes::kCodesPerAddressPerDay; ++i) {
    issued_code(codes, "register", kT0, "1370000" + std::to_string(1000 + i), "192.0.2.200");
  }
  refused = codes.issue("13799999999", "register", "192.0.2.200", kT0);
  ASSERT_TRUE(std::holds_alternative<SmsCodes::DailyLimit>(refused));
  EXPECT_TRUE(std::get<SmsCodes::DailyLimit>(refused).per_address);
}

// A number the code would be of no use to costs the same limits, and has no code to guess.
TEST_P(SmsCodesTest, ALimitedIssueWithoutACodeCountsTheSameAndLeavesNothingToGuess) {
  SmsCodes codes(*store, "sms", [] { return std::string("123456"); });
  issued_code(codes, "register", kT0);
  auto unmade = codes.issue(kMobile, "register", kAddress, kT0 + 60, false);
  ASSERT_TRUE(std::holds_alternative<std::string>(unmade));
  EXPECT_EQ(std::get<std::string>(unmade), "");
  EXPECT_FALSE(codes.consume(kMobile, "register", "123456", kT0 + 61))
      << "it replaced the earlier code";
  EXPECT_TRUE(std::holds_alternative<SmsCodes::TooSoon>(
      codes.issue(kMobile, "register", kAddress, kT0 + 61, false)));
  for (int i = 2; i < SmsCodes::kCodesPerNumberPerDay; ++i) {
    codes.issue(kMobile, "register", kAddress, kT0 + 60 * i, false);
  }
  auto refused = codes.issue(kMobile, "register", kAddress, kT0 + 3600);
  ASSERT_TRUE(std::holds_alternative<SmsCodes::DailyLimit>(refused));
}

// Two instances sharing a store: a code sent through one is good on the other, once.
TEST_P(SmsCodesTest, AnyHolderOfTheStoreChecksTheCode) {
  SmsCodes sent_by(*store, "sms");
  SmsCodes checked_by(*store, "sms");
  SmsCodes mail(*store, "email");
  auto code = issued_code(sent_by, "register", kT0);
  EXPECT_FALSE(mail.consume(kMobile, "register", code, kT0 + 1)) << "kinds are apart";
  EXPECT_TRUE(checked_by.consume(kMobile, "register", code, kT0 + 1));
  EXPECT_FALSE(sent_by.consume(kMobile, "register", code, kT0 + 1));
}

INSTANTIATE_TEST_SUITE_P(Stores, SmsCodesTest, ::testing::ValuesIn(test::limits_backends()));

}  // namespace
}  // namespace quoril
