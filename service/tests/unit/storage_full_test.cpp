// A database that cannot take a write says so as StorageUnavailable (answered "not saved, try
// later"), not as a faulty statement, and keeps what it had committed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "store/sqlite.hpp"

namespace quoril {
namespace {
namespace fs = std::filesystem;

TEST(StorageFull, AFullDatabaseRefusesAsUnavailableAndKeepsWhatItHad) {
  std::string pattern = (fs::temp_directory_path() / "quoril-full-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(pattern.data()));
  fs::path dir = pattern;
  {
    SqliteDatabase db(dir / "full.db");
    db.exec("CREATE TABLE notes (body TEXT)");
    db.prepare("INSERT INTO notes VALUES ('kept')").run();
    // The file may not grow past its size now: the next pages it needs are "disk full".
    auto pages = db.prepare("PRAGMA page_count");
    ASSERT_TRUE(pages.step());
    db.exec("PRAGMA max_page_count = " + std::to_string(pages.int64(0)));

    auto big = std::string(64 * 1024, 'x');
    auto write = [&] { db.prepare("INSERT INTO notes VALUES (?)").bind(1, big).run(); };
    EXPECT_THROW(write(), StorageUnavailable);
    EXPECT_THROW(
        {
          Transaction transaction(db);
          write();
          transaction.commit();
        },
        StorageUnavailable);
    // A faulty statement stays an ordinary error.
    try {
      db.prepare("INSERT INTO no_such_table VALUES (1)");
      ADD_FAILURE() << "prepared a statement on a missing table";
    } catch (const StorageUnavailable&) {
      ADD_FAILURE() << "a faulty statement taken for a storage failure";
    } catch (const std::runtime_error&) {
    }

    auto count = db.prepare("SELECT COUNT(*), MIN(body) FROM notes");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.int64(0), 1);
    EXPECT_EQ(count.text(1), "kept");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quoril
