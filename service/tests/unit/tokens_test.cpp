/*
 * Exercises TokenService against fixed clock values: issuing and verifying with exact expiry
 * boundaries, refusing empty, truncated, altered and foreign-signed tokens, the window in which a
 * refresh becomes due, and the cap that the session lifetime puts on a client that keeps
 * refreshing. Every test builds its service through make_tokens, so all share the same lifetimes.
 */
#include "security/tokens.hpp"

#include <gtest/gtest.h>

namespace quoril {
namespace {

const std::string kSecret(32, 's');
constexpr std::int64_t kNow = 1'700'000'000;
constexpr std::int64_t kDay = 24 * 3600;

// Token life 7200 s, a 1800 s span that the refresh test shows acting as the refresh window, and a
// 30-day session.
TokenService make_tokens(const std::string& secret = kSecret) {
  return TokenService(secret, std::chrono::seconds(7200), std::chrono::seconds(1800),
                      std::chrono::seconds(30 * kDay));
}

TEST(Tokens, IssuedTokenVerifiesUntilItsExpiry) {
  auto tokens = make_tokens();
  auto token = tokens.sign_in(42, 3, kNow);
  auto claims = tokens.verify(token, kNow + 7199);
  ASSERT_TRUE(claims);
  EXPECT_EQ(claims->uid, 42);
  EXPECT_EQ(claims->generation, 3);
  EXPECT_EQ(claims->signed_in_at, kNow);
  EXPECT_EQ(claims->expires_at, kNow + 7200);
  // Expiry is exclusive: the token passes at 7199 s and fails at exactly 7200 s.
  EXPECT_FALSE(tokens.verify(token, kNow + 7200));
  EXPECT_NE(token, tokens.sign_in(42, 3, kNow)) << "two tokens of one second must differ";
}

TEST(Tokens, ForgedOrDamagedTokensAreRefused) {
  auto tokens = make_tokens();
  auto other = make_tokens(std::string(32, 'o'));
  auto good = tokens.sign_in(7, 0, kNow);
  auto dot = good.find('.');
  auto foreign = other.sign_in(8, 0, kNow);
  std::string swapped_payload = foreign.substr(0, foreign.find('.')) + good.substr(dot);
  std::string flipped = good;
  // Changes one character just past the dot, so only the part after it is damaged.
  flipped[dot + 3] = flipped[dot + 3] == 'A' ? 'B' : 'A';
  for (const std::string& bad :
       {std::string(), std::string("."), std::string("abc"), good.substr(0, dot), good + "x",
        flipped, swapped_payload, other.sign_in(7, 0, kNow)}) {
    EXPECT_FALSE(tokens.verify(bad, kNow)) << bad;
  }
}

TEST(Tokens, RefreshIsDueOnlyInTheLastPartOfTheLifetime) {
  auto tokens = make_tokens();
  auto claims = tokens.verify(tokens.sign_in(1, 0, kNow), kNow);
  ASSERT_TRUE(claims);
  EXPECT_FALSE(tokens.needs_refresh(*claims, kNow + 5399));
  // 5400 = 7200 − 1800: refresh becomes due once 1800 s or less remain.
  EXPECT_TRUE(tokens.needs_refresh(*claims, kNow + 5400));
  auto renewed = tokens.verify(tokens.refresh(*claims, kNow + 5400), kNow + 5400);
  ASSERT_TRUE(renewed);
  EXPECT_EQ(renewed->expires_at, kNow + 5400 + 7200);
  EXPECT_EQ(renewed->signed_in_at, kNow) << "a reissue keeps the original sign-in time";
  EXPECT_EQ(renewed->generation, 0);
}

TEST(Tokens, RefreshingNeverOutlivesTheSessionLifetime) {
  auto tokens = make_tokens();
  const std::int64_t end = kNow + 30 * kDay;
  // A client that keeps refreshing as soon as it may, for longer than the session may last.
  auto token = tokens.sign_in(1, 0, kNow);
  std::int64_t now = kNow;
  // Time moves in 600 s steps until verify refuses the token, which must happen within one step
  // after the session end.
  while (true) {
    auto claims = tokens.verify(token, now);
    if (!claims) {
      break;
    }
    EXPECT_LE(claims->expires_at, end);
    if (tokens.needs_refresh(*claims, now)) {
      token = tokens.refresh(*claims, now);
    }
    now += 600;
  }
  EXPECT_GE(now, end);
  EXPECT_LE(now, end + 600);
  // A token issued 100 s before the session ends reports 100 s left.
  EXPECT_EQ(tokens.expires_in(kNow, end - 100), 100) << "the last token says how long it has";
  // Even a token signed today for a session begun 30 days ago is already dead.
  EXPECT_FALSE(tokens.verify(tokens.issue(1, 0, kNow, end - 1000), end));
}

}  // namespace
}  // namespace quoril
