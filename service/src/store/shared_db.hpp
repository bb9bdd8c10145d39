#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.hpp"

namespace quoril {

class SharedDb;

// One connection, the caller's alone until the lease goes out of scope. Usable wherever a
// Database& is expected, so a statement and the transaction around it stay on one
// connection.
class DbLease {
 public:
  DbLease(SharedDb& owner, std::unique_ptr<Database> db) : owner_(&owner), db_(std::move(db)) {}
  ~DbLease();
  DbLease(const DbLease&) = delete;
  DbLease& operator=(const DbLease&) = delete;

  Statement prepare(std::string_view sql) { return db_->prepare(sql); }
  void exec(std::string_view sql) { db_->exec(sql); }
  Engine engine() const { return db_->engine(); }
  operator Database&() { return *db_; }

 private:
  SharedDb* owner_;
  std::unique_ptr<Database> db_;
};

// The connections every store area works on. SQLite gets exactly one (it allows one writer
// anyway, and one connection keeps a statement and the transaction around it from
// interleaving with another thread's); PostgreSQL a small pool, opened as needed.
class SharedDb {
 public:
  using Opener = std::function<std::unique_ptr<Database>()>;

  SharedDb(Engine engine, Opener open, std::size_t size);
  // A SQLite file path, or a postgresql:// address with a pool of `pool_size` connections.
  static std::unique_ptr<SharedDb> open(const std::string& address, std::size_t pool_size);

  // Waits while every connection is lent out.
  DbLease connection();
  Engine engine() const { return engine_; }

 private:
  friend class DbLease;
  void give_back(std::unique_ptr<Database> db);

  Engine engine_;
  Opener open_;
  std::size_t size_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Database>> idle_;
  std::size_t lent_ = 0;
};

bool is_postgres_address(std::string_view address);
// One connection on its own, outside any pool (tools and tests that reach into a database).
std::unique_ptr<Database> open_database(const std::string& address);

}  // namespace quoril
