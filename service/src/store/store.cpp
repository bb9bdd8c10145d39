#include "store/store.hpp"

#include "store/migrations.hpp"

namespace quoril {

Store::Store(const std::string& database, std::size_t pool_size)
    : shared_(SharedDb::open(database, pool_size)) {
  auto db = shared_->connection();
  if (shared_->engine() == Engine::Postgres) {
    // Instances that start together must not both apply the same migration: the lock waits
    // for the first one, and the second then finds nothing left to do.
    db.exec("SELECT pg_advisory_lock(573101)");
    try {
      migrate(db, postgres_schema_migrations());
    } catch (...) {
      db.exec("SELECT pg_advisory_unlock(573101)");
      throw;
    }
    db.exec("SELECT pg_advisory_unlock(573101)");
  } else {
    migrate(db, schema_migrations());
  }
}

}  // namespace quoril
