/*
 * Runs the same checks on every LimitsStore kind that limits_backends lists: counters whose
 * lifetime runs from their first or last change, records that expire and can be put only when
 * absent, and calls that stay atomic when threads race. Each test gets a fresh store from
 * make_limits_store, and every call takes its time explicitly, so expiry is tested without
 * waiting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "limits_backends.hpp"

namespace quoril {
namespace {

constexpr std::int64_t kT0 = 1'700'000'000;
using Lifetime = LimitsStore::Lifetime;
using Put = LimitsStore::Put;

class LimitsStoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  // A new store per test, of the kind named by the test parameter.
  std::unique_ptr<LimitsStore> store = test::make_limits_store(GetParam());
};

TEST_P(LimitsStoreTest, CountersLiveFromTheirFirstOrTheirLastChange) {
  EXPECT_EQ(store->count("a", kT0), 0);
  // add returns the counter's new value; a negative amount lowers it.
  EXPECT_EQ(store->add("a", 1, 10, Lifetime::FromFirst, kT0), 1);
  EXPECT_EQ(store->add("a", 2, 10, Lifetime::FromFirst, kT0 + 9), 3);
  EXPECT_EQ(store->add("a", -1, 10, Lifetime::FromFirst, kT0 + 9), 2);
  EXPECT_EQ(store->count("a", kT0 + 9), 2);
  // With FromFirst and ten seconds the counter lives from kT0 up to but not including kT0 + 10.
  EXPECT_EQ(store->count("a", kT0 + 10), 0) << "gone ten seconds after the first";
  EXPECT_EQ(store->add("a", 1, 10, Lifetime::FromFirst, kT0 + 10), 1) << "and starts over";

  store->add("b", 1, 10, Lifetime::FromLast, kT0);
  store->add("b", 1, 10, Lifetime::FromLast, kT0 + 9);
  // The last change at kT0 + 9 keeps it until kT0 + 19, so it still reads 2 at kT0 + 18.
  EXPECT_EQ(store->count("b", kT0 + 18), 2) << "the last change renewed it";
  EXPECT_EQ(store->count("b", kT0 + 19), 0);
}

TEST_P(LimitsStoreTest, RecordsExpireAndPutIfAbsentKeepsTheLiveOne) {
  EXPECT_TRUE(store->put("r", "one", 5, Put::IfAbsent, kT0));
  // IfAbsent refuses while the first record is still live and keeps its value.
  EXPECT_FALSE(store->put("r", "two", 5, Put::IfAbsent, kT0 + 4));
  EXPECT_EQ(store->get("r", kT0 + 4), "one");
  EXPECT_EQ(store->get("r", kT0 + 5), std::nullopt);
  EXPECT_TRUE(store->put("r", "three", 5, Put::IfAbsent, kT0 + 5)) << "the old one expired";
  EXPECT_TRUE(store->put("r", "four", 5, Put::Replace, kT0 + 6));
  EXPECT_EQ(store->get("r", kT0 + 10), "four");

  EXPECT_TRUE(store->erase("r", kT0 + 10));
  EXPECT_FALSE(store->erase("r", kT0 + 10));
  EXPECT_EQ(store->get("r", kT0 + 10), std::nullopt);
  store->put("old", "x", 5, Put::Replace, kT0);
  // A record put at kT0 for five seconds has expired at kT0 + 5, so erase finds nothing.
  EXPECT_FALSE(store->erase("old", kT0 + 5)) << "an expired entry is not there";
  EXPECT_EQ(store->get("missing", kT0), std::nullopt);
}

// The request threads share one store (and in a deployment, one Redis): increments and
// erasures must not be lost or doubled when they race.
TEST_P(LimitsStoreTest, RacingCallsAreAtomic) {
  constexpr int kThreads = 8;
  constexpr int kEach = 50;
  store->put("prize", "x", 60, Put::Replace, kT0);
  std::atomic<int> winners = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        // Eight threads add 50 each to one counter, so nothing lost or doubled leaves exactly 400.
        store->add("shared", 1, 60, Lifetime::FromFirst, kT0);
      }
      // Only one thread may see its erase of the single record succeed.
      if (store->erase("prize", kT0)) {
        ++winners;
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(store->count("shared", kT0), kThreads * kEach);
  EXPECT_EQ(winners, 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, LimitsStoreTest, ::testing::ValuesIn(test::limits_backends()));

}  // namespace
}  // namespace quoril
