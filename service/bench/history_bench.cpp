// History paging on a long conversation: a page of 30 at the newest and at the oldest end of
// 100,000 messages, timed inside the service (the handler on its database) and as a client
// sees it over loopback (a fresh connection per request). Prints figures; no pass/fail.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <vector>

#include "accounts.hpp"
#include "api/message_api.hpp"
#include "client.hpp"
#include "service_process.hpp"
#include "store/sqlite.hpp"
#include "store/store.hpp"
#include "temp_dir.hpp"

namespace {
namespace fs = std::filesystem;
using namespace quoril;
using Clock = std::chrono::steady_clock;
using json = nlohmann::json;

constexpr int kMessages = 100000;
// Each measured case runs this many times.
constexpr int kRounds = 300;

struct Figures {
  double median_ms;
  double p95_ms;
};

// Times each run in milliseconds and sorts them. With 300 rounds, the median is index 150 and the
// p95 is index 285.
Figures measure(const std::function<void()>& run) {
  std::vector<double> ms;
  for (int i = 0; i < kRounds; ++i) {
    auto start = Clock::now();
    run();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[ms.size() * 95 / 100]};
}

void print(const char* what, Figures f) {
  std::printf("  %-34s median %7.3f ms   p95 %7.3f ms\n", what, f.median_ms, f.p95_ms);
}

// Appends all kMessages in one transaction, with rising timestamps. The two users alternate in
// NewMessage's second and third arguments: b then a for even i, a then b for odd i.
void fill(const fs::path& db_file, std::int64_t a, std::int64_t b) {
  SqliteDatabase db(db_file);
  Transaction tx(db);
  auto start = std::int64_t{1'700'000'000};
  for (int i = 0; i < kMessages; ++i) {
    auto extra = R"({"content":"第 )" + std::to_string(i) + R"( 条消息","text":"","mentions":[]})";
    append_message(db, NewMessage(1, i % 2 ? a : b, i % 2 ? b : a, 1, extra, start + i));
  }
  tx.commit();
}

}  // namespace

int main() {
  auto dir = test::make_temp_dir("quoril-history-bench");
  auto db_file = dir / "quoril.db";
  { test::ServiceProcess seeding(test::test_args(), dir); }

  std::int64_t a = 0, b = 0, oldest = 0;
  {
    Store store(db_file);
    a = store.accounts.user_by_mobile("13800000001")->id;
    b = store.accounts.user_by_mobile("13800000002")->id;
    auto start = Clock::now();
    fill(db_file, a, b);
    std::printf("history of %d messages between two users written in %.1f s\n", kMessages,
                std::chrono::duration<double>(Clock::now() - start).count());
    auto conversation = ConversationRef::of(1, a, b);
    // Cursor 0 with a limit above kMessages asks for the whole conversation in one page.
    auto last = store.messages.page(a, conversation, 0, kMessages + 100);
    oldest = last.at(last.size() - 31).sequence;  // the cursor whose page is the oldest 30

    // Registers the message API on a local router and takes the records handler directly, so these
    // timings leave out HTTP and the network.
    Hub hub;
    Router router;
    register_message_api(router,
                         MessageServices{store.messages, store.accounts, store.groups, hub});
    const auto& records = router.find("/api/v1/message/records")->handler;
    // Each call builds a 30-message request from a to b at the given cursor.
    auto page_at = [&](std::int64_t cursor) {
      json body{{"talk_mode", 1}, {"to_from_id", b}, {"cursor", cursor}, {"limit", 30}};
      // The lambda holds records and a by reference, so it must run before this block ends;
      // measure calls it right here.
      return [&records, &a, body] {
        static const std::string address = "127.0.0.1";
        auto reply = records(ApiCall{a, 1'800'000'000, body, address});
        // Aborting when the page isn't full stops a short or empty reply from counting as a fast
        // one.
        if (reply["items"].size() != 30) {
          std::abort();
        }
      };
    };
    std::printf("inside the service (handler and database, %d rounds):\n", kRounds);
    auto newest = measure(page_at(0));
    auto old_end = measure(page_at(oldest));
    print("records page, newest end", newest);
    print("records page, oldest end", old_end);
    std::printf("  oldest / newest median: %.2f\n", old_end.median_ms / newest.median_ms);
  }

  // The service starts on the same directory after the Store above is closed, so it serves the
  // filled history.
  test::ServiceProcess service(test::test_args(), dir);
  auto token = test::sign_in(service.port(), "13800000001", test::kDemoPassword);
  auto over_loopback = [&](std::int64_t cursor) {
    return [&, cursor] {
      auto reply = test::post_json(
          service.port(), "/api/v1/message/records",
          {{"talk_mode", 1}, {"to_from_id", b}, {"cursor", cursor}, {"limit", 30}}, token);
      if (reply.status != 200) {
        std::abort();
      }
    };
  };
  // The user/setting request costs a connection and sign-in check but no history read. It gives
  // the loopback cost that the records timings are divided by.
  auto baseline = measure(
      [&] { test::post_json(service.port(), "/api/v1/user/setting", json::object(), token); });
  std::printf("over loopback (new connection per request, %d rounds):\n", kRounds);
  print("baseline: user/setting", baseline);
  auto newest = measure(over_loopback(0));
  auto old_end = measure(over_loopback(oldest));
  print("records page, newest end", newest);
  print("records page, oldest end", old_end);
  std::printf("  oldest / newest median: %.2f; newest / baseline: %.2f\n",
              old_end.median_ms / newest.median_ms, newest.median_ms / baseline.median_ms);
  // The service stops before its directory and database are removed.
  service.stop();
  fs::remove_all(dir);
  return 0;
}
