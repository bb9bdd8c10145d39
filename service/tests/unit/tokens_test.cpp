#include "security/tokens.hpp"

#include <gtest/gtest.h>

namespace quoril {
namespace {

const std::string kSecret(32, 's');
constexpr std::int64_t kNow = 1'700'000'000;

TEST(Tokens, IssuedTokenVerifiesUntilItsExpiry) {
  TokenService tokens(kSecret, std::chrono::seconds(7200), std::chrono::seconds(1800));
  auto token = tokens.issue(42, kNow);
  auto claims = tokens.verify(token, kNow + 7199);
  ASSERT_TRUE(claims);
  EXPECT_EQ(claims->uid, 42);
  EXPECT_EQ(claims->expires_at, kNow + 7200);
  EXPECT_FALSE(tokens.verify(token, kNow + 7200));
  EXPECT_NE(token, tokens.issue(42, kNow)) << "two tokens of one second must differ";
}

TEST(Tokens, ForgedOrDamagedTokensAreRefused) {
  TokenService tokens(kSecret, std::chrono::seconds(7200), std::chrono::seconds(1800));
  TokenService other(std::string(32, 'o'), std::chrono::seconds(7200), std::chrono::seconds(1800));
  auto good = tokens.issue(7, kNow);
  auto dot = good.find('.');
  std::string swapped_payload =
      other.issue(8, kNow).substr(0, other.issue(8, kNow).find('.')) + good.substr(dot);
  std::string flipped = good;
  flipped[dot + 3] = flipped[dot + 3] == 'A' ? 'B' : 'A';
  for (const std::string& bad :
       {std::string(), std::string("."), std::string("abc"), good.substr(0, dot), good + "x",
        flipped, swapped_payload, other.issue(7, kNow)}) {
    EXPECT_FALSE(tokens.verify(bad, kNow)) << bad;
  }
}

TEST(Tokens, RefreshIsDueOnlyInTheLastPartOfTheLifetime) {
  TokenService tokens(kSecret, std::chrono::seconds(7200), std::chrono::seconds(1800));
  auto claims = tokens.verify(tokens.issue(1, kNow), kNow);
  ASSERT_TRUE(claims);
  EXPECT_FALSE(tokens.needs_refresh(*claims, kNow + 5399));
  EXPECT_TRUE(tokens.needs_refresh(*claims, kNow + 5400));
}

}  // namespace
}  // namespace quoril
