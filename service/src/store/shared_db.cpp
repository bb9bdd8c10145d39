#include "store/shared_db.hpp"

#include "store/postgres.hpp"
#include "store/sqlite.hpp"

namespace quoril {

bool is_postgres_address(std::string_view address) {
  return address.starts_with("postgresql://") || address.starts_with("postgres://");
}

std::unique_ptr<Database> open_database(const std::string& address) {
  if (is_postgres_address(address)) {
    return std::make_unique<PgDatabase>(address);
  }
  return std::make_unique<SqliteDatabase>(address);
}

DbLease::~DbLease() {
  owner_->give_back(std::move(db_));
}

SharedDb::SharedDb(Engine engine, Opener open, std::size_t size)
    : engine_(engine), open_(std::move(open)), size_(size == 0 ? 1 : size) {
  // The first connection is opened at once, so a wrong address stops the service at start.
  idle_.push_back(open_());
}

std::unique_ptr<SharedDb> SharedDb::open(const std::string& address, std::size_t pool_size) {
  auto engine = is_postgres_address(address) ? Engine::Postgres : Engine::Sqlite;
  return std::make_unique<SharedDb>(
      engine, [address] { return open_database(address); },
      engine == Engine::Postgres ? pool_size : 1);
}

DbLease SharedDb::connection() {
  std::unique_lock lock(mutex_);
  returned_.wait(lock, [this] { return !idle_.empty() || lent_ + idle_.size() < size_; });
  ++lent_;
  if (!idle_.empty()) {
    auto db = std::move(idle_.back());
    idle_.pop_back();
    return DbLease(*this, std::move(db));
  }
  // Opened outside the lock: connecting to a server takes a round trip or more.
  lock.unlock();
  try {
    return DbLease(*this, open_());
  } catch (...) {
    lock.lock();
    --lent_;
    returned_.notify_one();
    throw;
  }
}

void SharedDb::give_back(std::unique_ptr<Database> db) {
  std::lock_guard lock(mutex_);
  --lent_;
  // A broken connection is dropped; the next caller opens a fresh one in its place.
  if (db && db->usable()) {
    idle_.push_back(std::move(db));
  }
  returned_.notify_one();
}

}  // namespace quoril
