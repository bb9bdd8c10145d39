// Bringing a database up to the schema's history (store/migrations.cpp on SQLite, its
// translation in store/pg_migrations.cpp on PostgreSQL).
#include <ctime>
#include <stdexcept>
#include <string>

#include "store/migrations.hpp"

namespace quoril {
namespace {

bool applied(Database& db, int version) {
  auto stmt = db.prepare("SELECT 1 FROM schema_migrations WHERE version = ?");
  stmt.bind(1, static_cast<std::int64_t>(version));
  return stmt.step();
}

}  // namespace

int migrate(Database& db, std::span<const Migration> migrations) {
  db.exec(
      "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at "
      "INTEGER NOT NULL)");
  // Work in progress reserves its numbers ahead, so a number may be missing for a while and
  // arrive after a later one was applied: each migration is applied once, by its own number.
  int previous = 0;
  for (const Migration& migration : migrations) {
    if (migration.version <= previous) {
      throw std::runtime_error("schema migration " + std::to_string(migration.version) +
                               " is out of order");
    }
    previous = migration.version;
    if (applied(db, migration.version)) {
      continue;
    }
    Transaction tx(db);
    db.exec(migration.sql);
    db.prepare("INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)")
        .bind(1, static_cast<std::int64_t>(migration.version))
        .bind(2, static_cast<std::int64_t>(std::time(nullptr)))
        .run();
    tx.commit();
  }
  auto stmt = db.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
  stmt.step();
  return static_cast<int>(stmt.int64(0));
}

}  // namespace quoril
