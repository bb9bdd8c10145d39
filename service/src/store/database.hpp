#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quoril {

// The storage cannot take what was asked of it (the disk is full, the database file cannot be
// written or read): nothing of the request was saved, and asking again later may succeed.
class StorageUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One prepared statement of whichever engine made it. Parameters are numbered from 1 and
// columns from 0, as in SQLite.
class StatementBackend {
 public:
  virtual ~StatementBackend() = default;
  virtual void bind(int index, std::int64_t value) = 0;
  virtual void bind(int index, std::string_view value) = 0;
  virtual void bind_null(int index) = 0;
  virtual bool step() = 0;
  virtual std::int64_t int64(int column) const = 0;
  virtual std::string text(int column) const = 0;
  virtual bool is_null(int column) const = 0;
};

// What the store areas use. Values only ever reach SQL through bind().
class Statement {
 public:
  explicit Statement(std::unique_ptr<StatementBackend> backend) : backend_(std::move(backend)) {}

  Statement& bind(int index, std::int64_t value) {
    backend_->bind(index, value);
    return *this;
  }
  Statement& bind(int index, std::string_view value) {
    backend_->bind(index, value);
    return *this;
  }
  Statement& bind_null(int index) {
    backend_->bind_null(index);
    return *this;
  }

  bool step() { return backend_->step(); }  // true while a row is available
  void run() {
    while (step()) {
    }
  }

  std::int64_t int64(int column) const { return backend_->int64(column); }
  std::string text(int column) const { return backend_->text(column); }
  bool is_null(int column) const { return backend_->is_null(column); }

 private:
  std::unique_ptr<StatementBackend> backend_;
};

enum class Engine { Sqlite, Postgres };

// One connection to the database. The store areas write `?` placeholders and the portable
// subset of SQL; each engine's connection makes of them what its dialect needs.
class Database {
 public:
  virtual ~Database() = default;

  virtual void exec(std::string_view sql) = 0;
  virtual Statement prepare(std::string_view sql) = 0;
  // The few things the dialects cannot share (full-text search) ask which one this is.
  virtual Engine engine() const = 0;

  // Opens a transaction that writes: SQLite takes its write lock at once, so two writers
  // never deadlock upgrading a read lock.
  virtual void begin() = 0;
  // False once the connection is broken or left inside a transaction: it is not handed out
  // again.
  virtual bool usable() const = 0;
};

// Rolls back unless commit() was called.
class Transaction {
 public:
  explicit Transaction(Database& db) : db_(db) { db_.begin(); }
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace quoril
