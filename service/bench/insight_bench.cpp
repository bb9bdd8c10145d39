// The conversation insight on the worst text a member can store, worked out inside the
// service as the route does it (reading the database, then ranking): time per insight and
// the memory it adds at its peak, against the goal (1 s, 50 MB) and against an ordinary
// conversation. On PostgreSQL when QUORIL_TEST_POSTGRES names a server, else SQLite.
// Prints figures; no pass/fail.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "api/insight_api.hpp"
#include "bench_figures.hpp"
#include "service_process.hpp"
#include "store/message_kinds.hpp"
#include "store/store.hpp"
#include "temp_dir.hpp"
#include "utf8.hpp"

namespace {
namespace fs = std::filesystem;
using namespace quoril;
using Clock = std::chrono::steady_clock;
using json = nlohmann::json;

constexpr int kRounds = 20;
constexpr std::size_t kMaxMixedChars = 65535;  // what one mixed message may hold
constexpr double kGoalMs = 1000;
constexpr double kGoalMiB = 50;

// One message's worth of `line(i)`: as long as a mixed message may be, less a few characters
// for what sets each message apart.
std::string filled(const std::function<std::string(std::size_t)>& line) {
  std::string text;
  for (std::size_t i = 0, chars = 0;; ++i) {
    auto next = line(i);
    if (chars + utf8_length(next) > kMaxMixedChars - 8) {
      return text;
    }
    chars += utf8_length(next);
    text += next;
  }
}

void store_messages(Store& store, std::int64_t from, std::int64_t to, int count, int kind,
                    const std::function<std::string(int)>& text) {
  for (int m = 0; m < count; ++m) {
    json extra = kind == kMixed ? json{{"items", {{{"type", kText}, {"content", text(m)}}}}}
                                : json{{"content", text(m)}, {"text", text(m)}};
    store.messages.append(
        NewMessage(1, m % 2 ? to : from, m % 2 ? from : to, kind, extra.dump(), 1'700'000'000 + m));
  }
}

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) {
      return std::stol(line.substr(std::string(field).size()));
    }
  }
  return -1;
}

struct Figures {
  double median_ms;
  double max_ms;
  double peak_mib;  // above the resident memory before the insight
};

Figures measure(const std::function<void()>& insight) {
  // Freed memory goes back first, and the high-water mark restarts from here, so the peak is
  // this insight's own.
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  auto before = status_kib("VmRSS:");
  insight();
  auto peak = status_kib("VmHWM:");
  std::vector<double> ms;
  for (int i = 0; i < kRounds; ++i) {
    auto start = Clock::now();
    insight();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return {bench::percentile(ms, 0.5), bench::percentile(ms, 1.0),
          static_cast<double>(peak - before) / 1024};
}

}  // namespace

int main() {
  auto dir = test::make_temp_dir("quoril-insight-bench");
  test::ServiceProcess seeding(test::test_args(), dir);
  seeding.stop();
  Store store(seeding.database());
  std::int64_t user[5] = {};
  for (int i = 1; i <= 4; ++i) {
    user[i] = store.accounts.user_by_mobile("1380000000" + std::to_string(i))->id;
  }

  struct Case {
    const char* what;
    std::int64_t with;
  };
  const Case cases[] = {
      {"ordinary: 100 text messages of a line", user[2]},
      {"100 mixed messages of 65,535 characters, one-word lines", user[3]},
      {"100 mixed messages of 65,535 characters, long sentences", user[4]},
  };
  auto start = Clock::now();
  store_messages(store, user[1], user[2], 100, kText, [](int m) {
    return "第" + std::to_string(m) + "条：周四晚上发布新版本，发布之前要完成测试，请大家确认。";
  });
  auto lines = filled([](std::size_t i) { return "词" + std::to_string(i) + "\n"; });
  store_messages(store, user[1], user[3], 100, kMixed,
                 [&](int m) { return std::to_string(m) + " " + lines; });
  auto sentences = filled([](std::size_t i) {
    return "第" + std::to_string(i) + "句讲发布窗口、测试环境和值班安排，需要大家确认后回复。";
  });
  store_messages(store, user[1], user[4], 100, kMixed,
                 [&](int m) { return std::to_string(m) + " " + sentences; });
  std::printf("insight on %s; messages stored in %.1f s\n",
              store.engine() == Engine::Postgres ? "PostgreSQL" : "SQLite",
              std::chrono::duration<double>(Clock::now() - start).count());

  Logger log;
  Router router;
  // The remainder is run right here: the route's runner is not what is measured.
  register_insight_api(router, InsightServices{store.messages, store.accounts, store.groups, log,
                                               nullptr, [](auto) { return false; }, 1});
  const auto& check = router.find("/api/v1/ai/talk-insight")->slow;
  static const std::string address = "127.0.0.1";
  std::printf("inside the service (reading and ranking; %d rounds; goal < %.0f ms, < %.0f MiB):\n",
              kRounds, kGoalMs, kGoalMiB);
  double baseline_ms = 0;
  for (const auto& c : cases) {
    json body{{"talk_mode", 1}, {"to_from_id", c.with}};
    auto figures = measure([&] {
      auto reply = check(ApiCall{user[1], 1'800'000'000, body, address})();
      if (reply["summary"].get<std::string>().empty()) {
        std::abort();
      }
    });
    baseline_ms = baseline_ms == 0 ? figures.median_ms : baseline_ms;
    bool met = figures.max_ms < kGoalMs && figures.peak_mib < kGoalMiB;
    std::printf("  %-56s median %7.2f ms  max %7.2f ms  peak +%5.1f MiB  x%.1f ordinary  %s\n",
                c.what, figures.median_ms, figures.max_ms, figures.peak_mib,
                figures.median_ms / baseline_ms, met ? "within the goal" : "OVER THE GOAL");
  }
  fs::remove_all(dir);
  return 0;
}
