/*
 * Implements Database and its statements on top of the SQLite C API. SqliteDatabase opens the file
 * in serialized mode, sets a busy timeout, WAL, synchronous mode and foreign keys, and registers
 * the search tokenizer before anything uses the connection. prepare wraps each statement in a
 * SqliteStatement, which binds values, steps and reads columns. Every failure becomes an exception
 * through throw_error, which tells storage trouble, thrown as StorageUnavailable, apart from other
 * errors.
 */
#include "store/sqlite.hpp"

#include <sqlite3.h>

#include <stdexcept>

#include "store/search_tokenizer.hpp"

namespace quoril {
namespace {

// A storage that cannot take the write (full, unreadable, gone) is told apart from a faulty
// statement: the request is answered "not saved, try later" instead of an internal error.
[[noreturn]] void throw_error(int code, std::string message) {
  // Masking with 0xff reduces an extended result code to its primary code; for example, an I/O
  // error on write lands on SQLITE_IOERR.
  switch (code & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      throw StorageUnavailable(message);
    default:
      throw std::runtime_error(message);
  }
}

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw_error(sqlite3_errcode(db), std::string(what) + ": " + sqlite3_errmsg(db));
}

class SqliteStatement final : public StatementBackend {
 public:
  SqliteStatement(sqlite3* db, std::string_view sql) : db_(db), stmt_(nullptr, sqlite3_finalize) {
    sqlite3_stmt* raw = nullptr;
    // The explicit size means the SQL need not end in a null character. With a null tail pointer,
    // only the first statement in the text is compiled.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK) {
      fail(db, "prepare");
    }
    stmt_.reset(raw);
  }

  void bind(int index, std::int64_t value) override {
    if (sqlite3_bind_int64(stmt_.get(), index, value) != SQLITE_OK) {
      fail(db_, "bind");
    }
  }

  void bind(int index, std::string_view value) override {
    if (sqlite3_bind_text(stmt_.get(), index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
      fail(db_, "bind");
    }
  }

  void bind_null(int index) override {
    if (sqlite3_bind_null(stmt_.get(), index) != SQLITE_OK) {
      fail(db_, "bind");
    }
  }

  // A busy database after the timeout, a constraint failure and every other result except ROW or
  // DONE end in fail, which never returns.
  bool step() override {
    int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) {
      return true;
    }
    if (rc == SQLITE_DONE) {
      return false;
    }
    fail(db_, "step");
  }

  std::int64_t int64(int column) const override {
    // A NULL column reads as 0.
    return sqlite3_column_int64(stmt_.get(), column);
  }

  std::string text(int column) const override {
    // column_text is called before column_bytes, and the copy uses that byte count, so embedded
    // null characters are kept. NULL yields an empty string.
    auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
    return data ? std::string(data,
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column)))
                : std::string();
  }

  bool is_null(int column) const override {
    return sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL;
  }

 private:
  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt_;
};

}  // namespace

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file) : db_(nullptr, sqlite3_close) {
  sqlite3* raw = nullptr;
  int rc =
      sqlite3_open_v2(file.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  // The handle is stored before rc is checked, so a handle returned with a failed open is still
  // closed by the deleter.
  db_.reset(raw);
  if (rc != SQLITE_OK) {
    fail(raw, "open " + file.string());
  }
  // The connection waits up to 5000 ms for another connection's lock before a step fails as busy.
  sqlite3_busy_timeout(raw, 5000);
  // In WAL mode, readers on other connections keep going while a write is in progress.
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=NORMAL");
  exec("PRAGMA foreign_keys=ON");
  // Registration must come before the message index is touched on this connection.
  register_search_tokenizer(raw);
}

void SqliteDatabase::exec(std::string_view sql) {
  std::string text(sql);
  char* error = nullptr;
  // SQLite allocates the message; it is copied into `message` and then freed before the throw.
  if (int rc = sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, &error); rc != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw_error(rc, "sql: " + message);
  }
}

Statement SqliteDatabase::prepare(std::string_view sql) {
  return Statement(std::make_unique<SqliteStatement>(db_.get(), sql));
}

bool SqliteDatabase::usable() const {
  // Outside a transaction the connection is back in autocommit mode.
  return sqlite3_get_autocommit(db_.get()) != 0;
}

}  // namespace quoril
