/*
 * Checks migrate on SQLite files: opening a Store applies the schema, a second run changes
 * nothing, a failing migration leaves no trace, a version number added later is still applied
 * once, and a list not in ascending order is refused. Each test gets its own temporary directory,
 * and count reads the first column of the first row of a query as an int.
 */
#include "store/migrations.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "store/sqlite.hpp"
#include "store/store.hpp"

namespace quoril {
namespace {
namespace fs = std::filesystem;

class MigrationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quoril-migrations-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Used with queries that return one number, such as COUNT or MAX.
  static int count(Database& db, const char* sql) {
    auto stmt = db.prepare(sql);
    stmt.step();
    return static_cast<int>(stmt.int64(0));
  }

  fs::path dir_;
};

TEST_F(MigrationsTest, SchemaIsAppliedOnceAndDataSurvivesReopening) {
  const int latest = schema_migrations().back().version;
  {
    Store store(dir_ / "db");
    ASSERT_TRUE(store.accounts.create_user(NewUser{"13900000001", "甲", "hash"}, 1));
  }
  SqliteDatabase db(dir_ / "db");
  // Running every migration again returns the latest version without reapplying any.
  EXPECT_EQ(migrate(db, schema_migrations()), latest);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM schema_migrations"),
            static_cast<int>(schema_migrations().size()));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM users"), 1);
  auto stmt = db.prepare("PRAGMA journal_mode");
  stmt.step();
  // WAL journal mode is a setting of the file, so it holds after reopening.
  EXPECT_EQ(stmt.text(0), "wal");
}

TEST_F(MigrationsTest, FailingMigrationLeavesNothingHalfApplied) {
  SqliteDatabase db(dir_ / "db");
  const Migration good[] = {{1, "CREATE TABLE a (x INTEGER);"}};
  const Migration broken[] = {{1, "CREATE TABLE a (x INTEGER);"},
                              {2, "CREATE TABLE b (y INTEGER); INSERT INTO nowhere VALUES (1);"}};
  EXPECT_EQ(migrate(db, good), 1);
  // Version 2 creates table b and then fails on a missing table, so migrate throws.
  EXPECT_THROW(migrate(db, broken), std::runtime_error);
  EXPECT_EQ(count(db, "SELECT MAX(version) FROM schema_migrations"), 1);
  // Neither version 2's row nor its table b remains after the failure.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'b'"), 0);
}

TEST_F(MigrationsTest, NumberThatArrivesLateIsStillAppliedOnce) {
  SqliteDatabase db(dir_ / "db");
  const Migration gap[] = {{1, "CREATE TABLE a (x INTEGER);"}, {3, "CREATE TABLE c (z INTEGER);"}};
  // Versions 1 and 3 are applied and the highest is returned.
  EXPECT_EQ(migrate(db, gap), 3);
  const Migration filled[] = {{1, "CREATE TABLE a (x INTEGER);"},
                              {2, "CREATE TABLE b (y INTEGER);"},
                              {3, "CREATE TABLE c (z INTEGER);"}};
  // Version 2 is applied though 3 is already recorded, because versions are checked one by one.
  EXPECT_EQ(migrate(db, filled), 3);
  // A second run finds all three recorded and changes nothing.
  EXPECT_EQ(migrate(db, filled), 3);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('a', 'b', 'c')"), 3);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM schema_migrations"), 3);

  const Migration unordered[] = {{2, "CREATE TABLE b (y INTEGER);"},
                                 {1, "CREATE TABLE a (x INTEGER);"}};
  // A list whose versions go down is refused.
  EXPECT_THROW(migrate(db, unordered), std::runtime_error);
}

TEST_F(MigrationsTest, StoreRefusesASecondAccountForOneMobile) {
  Store store(dir_ / "db");
  auto first = store.accounts.create_user(NewUser{"13900000001", "甲", "h1"}, 1);
  ASSERT_TRUE(first);
  // The second account for the same mobile is refused and the first keeps its nickname.
  EXPECT_FALSE(store.accounts.create_user(NewUser{"13900000001", "乙", "h2"}, 2));
  EXPECT_EQ(store.accounts.user_by_mobile("13900000001")->nickname, "甲");
  // Text that looks like SQL is only ever data.
  auto odd =
      store.accounts.create_user(NewUser{"13900000002", "x'); DROP TABLE users; --", "h"}, 3);
  ASSERT_TRUE(odd);
  EXPECT_EQ(store.accounts.user_by_id(*odd)->nickname, "x'); DROP TABLE users; --");
  EXPECT_TRUE(store.accounts.user_by_id(*first));
}

}  // namespace
}  // namespace quoril
