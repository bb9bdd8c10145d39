// Messages stored before search existed: the migration leaves them to the service, which
// indexes them a short transaction at a time, newest first, on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "store/migrations.hpp"
#include "store/store.hpp"
#include "temp_dir.hpp"
#include "test_database.hpp"

namespace quoril::test {
namespace {

// RETURNING id works on both SQLite and PostgreSQL, so the same statement serves either backend.
std::int64_t insert_user(Database& db, const std::string& mobile) {
  auto stmt = db.prepare(
      "INSERT INTO users (mobile, nickname, password_hash, created_at, updated_at) "
      "VALUES (?, ?, 'x', 1, 1) RETURNING id");
  stmt.bind(1, mobile).bind(2, "用户" + mobile);
  stmt.step();
  return stmt.int64(0);
}

// The msg_id is "old-" plus the text, so texts must be unique within one test. The sender is
// always `low`.
void insert_message(Database& db, std::int64_t low, std::int64_t high, const std::string& text,
                    int revoked) {
  db.prepare(
        "INSERT INTO messages (talk_mode, low_id, high_id, msg_id, from_id, msg_type, extra, "
        "quote, is_revoked, created_at) VALUES (1, ?, ?, ?, ?, 1, ?, '{}', ?, 1)")
      .bind(1, low)
      .bind(2, high)
      .bind(3, "old-" + text)
      .bind(4, low)
      .bind(5, nlohmann::json{{"content", text}, {"text", text}}.dump())
      .bind(6, std::int64_t{revoked})
      .run();
}

TEST(SearchBackfill, MessagesStoredBeforeSearchAreIndexedInBatches) {
  TestDatabase postgres;
  auto dir = make_temp_dir("quoril-backfill");
  // Runs on PostgreSQL when the test run provides a server, and otherwise on a SQLite file in a
  // fresh temporary directory.
  auto address = postgres.on_postgres() ? postgres.address() : (dir / "quoril.db").string();
  std::int64_t me = 0;
  {
    auto db = open_database(address);
    auto history = postgres.on_postgres() ? postgres_schema_migrations() : schema_migrations();
    // The history is cut just before version 30, so the database looks like one created before
    // search existed; the test stops if no version 30 is found.
    auto search = std::find_if(history.begin(), history.end(),
                               [](const Migration& m) { return m.version == 30; });
    ASSERT_NE(search, history.end());
    migrate(*db, std::vector<Migration>(history.begin(), search));
    me = insert_user(*db, "13911110001");
    auto peer = insert_user(*db, "13911110002");
    // Each user gets a session facing the other, in both directions.
    for (auto [user, other] : {std::pair{me, peer}, std::pair{peer, me}}) {
      db->prepare(
            "INSERT INTO talk_sessions (user_id, talk_mode, to_from_id, updated_at) "
            "VALUES (?, 1, ?, 1)")
          .bind(1, user)
          .bind(2, other)
          .run();
    }
    for (const char* text : {"旧消息一 apple", "旧消息二 banana", "旧消息三 cherry"}) {
      insert_message(*db, me, peer, text, 0);
    }
    // The fourth message is stored as revoked (is_revoked 1).
    insert_message(*db, me, peer, "旧消息四 durian", 1);
    insert_message(*db, me, peer, "旧消息五 elder", 0);
  }

  Store store(address);
  auto found = [&](const char* keyword) {
    SearchRequest request;
    request.keyword = keyword;
    return store.message_search.search(me, request).items.size();
  };
  // Opening the Store does not index the existing messages by itself.
  EXPECT_EQ(found("旧消息"), 0u) << "nothing is indexed by the migration itself";
  int batches = 0;
  // index_earlier returns true while it still indexed a batch of up to 2 messages. The ASSERT
  // stops the loop if it never returns false.
  while (store.message_search.index_earlier(2)) {
    ++batches;
    ASSERT_LT(batches, 10);
  }
  // Five messages minus one revoked leaves four, which at two per batch makes exactly two batches
  // before the call returns false.
  EXPECT_EQ(batches, 2) << "four unrevoked messages in batches of two";
  EXPECT_EQ(found("旧消息"), 4u);
  EXPECT_EQ(found("cherry"), 1u);
  EXPECT_EQ(found("durian"), 0u) << "revoked messages stay out";
  // Once the history is done, further calls keep returning false.
  EXPECT_FALSE(store.message_search.index_earlier(2)) << "done for good";
  std::filesystem::remove_all(dir);
}

// The index itself, not only the answers: a revoked message leaves it in the revoking
// transaction (search also skips revoked rows, so the answers alone would not show it).
TEST(SearchIndex, RevokingTakesTheMessageOutOfTheIndex) {
  TestDatabase postgres;
  auto dir = make_temp_dir("quoril-unindex");
  auto address = postgres.on_postgres() ? postgres.address() : (dir / "quoril.db").string();
  Store store(address);
  auto db = open_database(address);
  auto me = insert_user(*db, "13911110003");
  auto text = nlohmann::json{{"content", "撤回索引"}, {"text", "撤回索引"}}.dump();
  auto stored = store.messages.append(NewMessage(1, me, me, 1, text, 1));
  ASSERT_TRUE(stored);
  auto indexed = [&] {
    // The index table differs by backend: on SQLite the row id is the message's sequence; on
    // PostgreSQL a message_id column holds it.
    auto stmt = db->prepare(postgres.on_postgres()
                                ? "SELECT COUNT(*) FROM message_search WHERE message_id = ?"
                                : "SELECT COUNT(*) FROM message_index WHERE rowid = ?");
    stmt.bind(1, stored->sequence);
    stmt.step();
    return stmt.int64(0);
  };
  EXPECT_EQ(indexed(), 1);
  store.messages.revoke(ConversationRef::of(1, me, me), stored->sequence, "撤回了一条消息");
  // Revoking removes the index row right away, with no backfill step in between.
  EXPECT_EQ(indexed(), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quoril::test
