// Message search on a store of 1,000,000 messages in 2,000 conversations (mixed Chinese and
// English made up here), for a user in 50 of them: search time for a two-character Chinese
// word, a common English word and a rare word, the index's size beside the messages table, and
// sending with the index against the same sends without it. On SQLite, and on PostgreSQL when
// QUORIL_TEST_POSTGRES names a server. Prints figures; no pass/fail.
//
// "Without the index" swaps the index table for a view that swallows every insert, in the same
// database after the runs with it: the sends then do all their other work (rights, the message,
// the sessions) and no indexing. No flag in the service is needed for that.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/message_rows.hpp"
#include "store/store.hpp"
#include "temp_dir.hpp"
#include "test_database.hpp"

namespace {
using namespace quoril;
using Clock = std::chrono::steady_clock;

struct Shape {
  int messages = 1'000'000;
  int conversations = 2000;
  int users = 400;
  int mine = 50;  // conversations of the user searching
};

const char* const kChinese[] = {
    "我们", "今天", "明天", "下午", "项目", "进度", "客户", "需求", "文档", "测试", "上线",
    "发布", "版本", "问题", "修复", "确认", "安排", "时间", "地点", "同事", "部门", "经理",
    "报告", "数据", "分析", "方案", "设计", "接口", "服务", "部署", "周五", "周末", "晚上",
    "吃饭", "出差", "报销", "合同", "预算", "培训", "招聘", "面试", "已经", "还是", "可以",
    "需要", "大家", "一下", "这个", "那个", "处理", "完成", "开始", "准备", "资料", "邮件",
    "电话", "提醒", "记得", "上海", "北京", "深圳", "会议"};
const char* const kEnglish[] = {
    "the",    "project", "update", "deploy",   "release",  "review",   "please", "check",
    "ticket", "bug",     "fix",    "client",   "schedule", "tomorrow", "today",  "report",
    "design", "server",  "build",  "merge",    "branch",   "test",     "and",    "with",
    "for",    "we",      "need",   "this",     "that",     "before",   "after",  "friday",
    "office", "budget",  "slides", "customer", "deadline", "draft",    "notes",  "meeting"};

class Writer {
 public:
  explicit Writer(unsigned seed) : random_(seed) {}

  std::string sentence() {
    auto pick = [&](auto& words) { return std::string(words[random_() % std::size(words)]); };
    std::string text;
    int style = static_cast<int>(random_() % 20);
    int words = 5 + static_cast<int>(random_() % 9);
    for (int i = 0; i < words; ++i) {
      if (style < 11) {
        text += pick(kChinese);
        text += i == words / 2 ? "，" : "";
      } else if (style < 16) {
        text += (i ? " " : "") + pick(kEnglish);
      } else {
        text += random_() % 3 ? pick(kChinese) : " " + pick(kEnglish) + " ";
      }
    }
    if (random_() % 10000 == 0) {
      text += " zephyr";
    }
    if (style == 19) {
      text += " Q" + std::to_string(1 + random_() % 4) + "报表";
    }
    return text + (style < 11 ? "。" : ".");
  }
  std::mt19937& random() { return random_; }

 private:
  std::mt19937 random_;
};

struct Conversation {
  int talk_mode;
  std::int64_t to;                    // group, or the second user
  std::vector<std::int64_t> members;  // who may send
};

std::int64_t returned_id(Statement& stmt) {
  stmt.step();
  return stmt.int64(0);
}

// Users, friendships and groups; the first user is the one who searches.
std::vector<Conversation> people(Database& db, const Shape& shape, Writer& writer) {
  Transaction tx(db);
  std::vector<std::int64_t> users;
  for (int i = 0; i < shape.users + 1; ++i) {
    users.push_back(returned_id(
        db.prepare("INSERT INTO users (mobile, nickname, password_hash, created_at, updated_at) "
                   "VALUES (?, ?, 'x', 1, 1) RETURNING id")
            .bind(1, std::to_string(15000000000LL + i))
            .bind(2, "用户" + std::to_string(i))));
  }
  auto me = users[0];
  auto other = [&] { return users[1 + writer.random()() % shape.users]; };
  std::vector<Conversation> conversations;
  std::set<std::pair<std::int64_t, std::int64_t>> pairs;
  // Every 40th conversation is the user's, a fifth of those private; a fifth of the others too.
  const int spacing = shape.conversations / shape.mine;
  for (int i = 0; i < shape.conversations; ++i) {
    bool mine = i % spacing == 0;
    if (mine ? (i / spacing) % 5 == 0 : i % 5 == 1) {
      auto a = mine ? me : other();
      auto b = other();
      // Each pair once: the two writers below must never share a conversation.
      while (b == a || !pairs.insert({std::min(a, b), std::max(a, b)}).second) {
        b = other();
      }
      for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        db.prepare(
              "INSERT INTO contacts (user_id, friend_id, created_at) VALUES (?, ?, 1) "
              "ON CONFLICT DO NOTHING")
            .bind(1, x)
            .bind(2, y)
            .run();
      }
      conversations.push_back(Conversation{1, b, std::vector<std::int64_t>{a, b}});
      continue;
    }
    auto group = returned_id(db.prepare("INSERT INTO chat_groups (name, creator_id, created_at) "
                                        "VALUES (?, ?, 1) RETURNING id")
                                 .bind(1, "群" + std::to_string(i))
                                 .bind(2, me));
    std::vector<std::int64_t> members{mine ? me : other()};
    while (members.size() < 5) {
      auto next = other();
      if (std::find(members.begin(), members.end(), next) == members.end()) {
        members.push_back(next);
      }
    }
    for (auto member : members) {
      db.prepare("INSERT INTO group_members (group_id, user_id, created_at) VALUES (?, ?, 1)")
          .bind(1, group)
          .bind(2, member)
          .run();
    }
    conversations.push_back({2, group, members});
  }
  tx.commit();
  return conversations;
}

NewMessage message_in(const Conversation& c, Writer& writer, std::int64_t at) {
  auto from = c.members[writer.random()() % c.members.size()];
  auto to = c.talk_mode == 2 ? c.to : (from == c.members[0] ? c.members[1] : c.members[0]);
  auto text = writer.sentence();
  return NewMessage(c.talk_mode, from, to, 1,
                    nlohmann::json{{"content", text}, {"text", text}, {"mentions", {}}}.dump(), at);
}

// The messages, through the store's own append, in batches of 5,000 per transaction; on
// PostgreSQL two connections share the conversations between them.
void fill(const std::string& address, const std::vector<Conversation>& conversations,
          const Shape& shape, int writers) {
  auto work = [&](int part) {
    auto db = open_database(address);
    Writer writer(static_cast<unsigned>(100 + part));
    constexpr int kBatch = 5000;
    int share = shape.messages / writers;
    for (int done = 0; done < share; done += kBatch) {
      Transaction tx(*db);
      for (int i = done; i < std::min(share, done + kBatch); ++i) {
        // Each writer keeps to its own conversations, so the two never wait on one row.
        auto slots = conversations.size() / static_cast<std::size_t>(writers);
        auto index = static_cast<std::size_t>(part) +
                     static_cast<std::size_t>(writers) * (writer.random()() % slots);
        append_message(*db, message_in(conversations[index], writer,
                                       1'700'000'000 + static_cast<std::int64_t>(i) * writers));
      }
      tx.commit();
    }
  };
  std::vector<std::thread> threads;
  for (int part = 0; part < writers; ++part) {
    threads.emplace_back(work, part);
  }
  for (auto& thread : threads) {
    thread.join();
  }
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void time_searches(Store& store, std::int64_t me, const char* what, const char* keyword) {
  constexpr int kRounds = 200;
  SearchRequest request;
  request.keyword = keyword;
  auto found = store.message_search.search(me, request).items.size();  // warm
  std::vector<double> ms;
  for (int i = 0; i < kRounds; ++i) {
    auto start = Clock::now();
    store.message_search.search(me, request);
    ms.push_back(ms_since(start));
  }
  std::sort(ms.begin(), ms.end());
  std::printf("  search %-28s p50 %7.2f ms   p95 %7.2f ms   (first page: %zu found)\n", what,
              ms[ms.size() / 2], ms[ms.size() * 95 / 100], found);
}

double sends_per_second(Store& store, const std::vector<Conversation>& mine, Writer& writer) {
  constexpr int kSends = 3000;
  auto start = Clock::now();
  for (int i = 0; i < kSends; ++i) {
    const auto& c = mine[static_cast<std::size_t>(i) % mine.size()];
    auto message = message_in(c, writer, 1'800'000'000 + i);
    message.from_id = c.members[0];
    message.to_from_id = c.talk_mode == 2 ? c.to : c.members[1];
    if (store.messages.send(message).status != SendStatus::Stored) {
      std::fprintf(stderr, "bench: a send was refused\n");
      std::exit(1);
    }
  }
  return kSends / (ms_since(start) / 1000.0);
}

std::int64_t one_number(Database& db, const char* sql) {
  auto stmt = db.prepare(sql);
  stmt.step();
  return stmt.int64(0);
}

void run(const char* engine, const std::string& address, const Shape& shape) {
  std::printf("-- %s: %d messages in %d conversations, the user in %d\n", engine, shape.messages,
              shape.conversations, shape.mine);
  Store store(address);
  auto db = open_database(address);
  Writer writer(30);
  auto conversations = people(*db, shape, writer);
  auto start = Clock::now();
  fill(address, conversations, shape, db->engine() == Engine::Postgres ? 2 : 1);
  std::printf("  seeded through the store in %.0f s\n", ms_since(start) / 1000.0);
  bool sqlite = db->engine() == Engine::Sqlite;
  if (!sqlite) {
    db->exec("VACUUM ANALYZE");
  }
  auto me = one_number(*db, "SELECT MIN(id) FROM users");
  time_searches(store, me, "\"会议\" (Chinese, two)", "会议");
  time_searches(store, me, "\"meeting\" (common English)", "meeting");
  time_searches(store, me, "\"zephyr\" (rare)", "zephyr");
  time_searches(store, me, "\"上海 deploy\" (two words)", "上海 deploy");

  auto index = one_number(*db, sqlite ? "SELECT SUM(pgsize) FROM dbstat WHERE name LIKE "
                                        "'message_index%'"
                                      : "SELECT pg_total_relation_size('message_search')");
  auto table = one_number(*db, sqlite ? "SELECT SUM(pgsize) FROM dbstat WHERE name = 'messages'"
                                      : "SELECT pg_table_size('messages')");
  std::printf("  index %.1f MB, messages table %.1f MB: %.0f %%\n", index / 1e6, table / 1e6,
              100.0 * static_cast<double>(index) / static_cast<double>(table));

  std::vector<Conversation> mine;
  for (const auto& c : conversations) {
    if (c.members[0] == me) {
      mine.push_back(c);
    }
  }
  auto with = sends_per_second(store, mine, writer);
  if (sqlite) {
    db->exec(
        "DROP TABLE message_index; CREATE VIEW message_index AS SELECT 0 AS rowid, '' AS conv, "
        "'' AS body WHERE 0; CREATE TRIGGER message_index_off INSTEAD OF INSERT ON "
        "message_index BEGIN SELECT 1; END;");
  } else {
    db->exec(
        "ALTER TABLE message_search RENAME TO message_search_kept; CREATE VIEW message_search "
        "AS SELECT * FROM message_search_kept WHERE false; CREATE FUNCTION message_search_off() "
        "RETURNS trigger AS $$ BEGIN RETURN NULL; END $$ LANGUAGE plpgsql; CREATE TRIGGER "
        "message_search_off INSTEAD OF INSERT ON message_search FOR EACH ROW EXECUTE FUNCTION "
        "message_search_off();");
  }
  auto without = sends_per_second(store, mine, writer);
  std::printf("  sends %.0f/s with the index, %.0f/s without: %.2fx\n", with, without,
              with / without);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is known
  Shape shape;
  if (argc > 1) {
    shape.messages = std::atoi(argv[1]);  // a smaller store for a quick look
  }
  auto dir = quoril::test::make_temp_dir("quoril-search-bench");
  run("SQLite", (dir / "quoril.db").string(), shape);
  std::filesystem::remove_all(dir);
  if (std::getenv("QUORIL_TEST_POSTGRES")) {
    quoril::test::TestDatabase postgres;
    run("PostgreSQL", postgres.address(), shape);
  }
  return 0;
}
