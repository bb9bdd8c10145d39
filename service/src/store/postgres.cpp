/*
 * Implements the Database interface over libpq. PgDatabase owns one connection and caches
 * server-side prepared statements by their SQL and parameter types. prepare() rewrites `?`
 * placeholders into `$n` form and hands the text to a PgStatement. The statement collects bound
 * values as text with a type id per slot, executes once on its first step(), and then walks the
 * fully fetched rows. Errors from libpq become std::runtime_error through fail and checked.
 */
#include "store/postgres.hpp"

#include <libpq-fe.h>

#include <charconv>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quoril {
namespace {

// Type ids of the server's bigint and text (pg_type.h is not among libpq's headers).
constexpr Oid kInt8 = 20;
constexpr Oid kText = 25;

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// Builds "what: message", substituting "unknown error" for a null message, and trims trailing
// newlines and spaces.
[[noreturn]] void fail(std::string_view what, const char* message) {
  std::string text(what);
  text += ": ";
  text += message ? message : "unknown error";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  throw std::runtime_error(text);
}

// A null result means libpq could not produce one, so the connection's message is used; any status
// other than command-ok or tuples-ok is an error.
Result checked(PGresult* raw, PGconn* conn, std::string_view what) {
  Result result(raw, PQclear);
  if (!result) {
    fail(what, PQerrorMessage(conn));
  }
  auto status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    fail(what, PQresultErrorMessage(result.get()));
  }
  return result;
}

class PgStatement final : public StatementBackend {
 public:
  PgStatement(PgDatabase& db, std::string sql) : db_(db), sql_(std::move(sql)) {}

  void bind(int index, std::int64_t value) override { set(index, std::to_string(value), kInt8); }
  void bind(int index, std::string_view value) override { set(index, std::string(value), kText); }
  void bind_null(int index) override {
    // Untyped: the server infers the type from where the value goes.
    set(index, std::nullopt, 0);
  }

  // The query runs only on the first call, so values bound after that do not affect the rows. row_
  // starts at -1, so the first call lands on row 0.
  bool step() override {
    if (!result_) {
      execute();
    }
    return ++row_ < PQntuples(result_.get());
  }

  std::int64_t int64(int column) const override {
    const char* value = PQgetvalue(result_.get(), row_, column);
    // Comparisons come back as booleans here, as 1 and 0 from SQLite.
    if (value[0] == 't' || value[0] == 'f') {
      return value[0] == 't' ? 1 : 0;
    }
    // A NULL arrives from libpq as an empty string; from_chars then fails and leaves 0.
    std::int64_t number = 0;
    std::from_chars(value, value + std::char_traits<char>::length(value), number);
    return number;
  }

  std::string text(int column) const override {
    return std::string(PQgetvalue(result_.get(), row_, column),
                       static_cast<std::size_t>(PQgetlength(result_.get(), row_, column)));
  }

  bool is_null(int column) const override { return PQgetisnull(result_.get(), row_, column) != 0; }

 private:
  // Numbers are 1-based. A gap, such as binding 3 before 2, leaves slots with no value and type 0,
  // which are sent as untyped NULLs.
  void set(int index, std::optional<std::string> value, Oid type) {
    if (index < 1) {
      throw std::runtime_error("bind: parameter numbers start at 1");
    }
    auto slot = static_cast<std::size_t>(index - 1);
    if (values_.size() <= slot) {
      values_.resize(slot + 1);
      types_.resize(slot + 1, 0);
    }
    values_[slot] = std::move(value);
    types_[slot] = type;
  }

  void execute() {
    std::string signature;
    std::vector<const char*> pointers;
    for (std::size_t i = 0; i < values_.size(); ++i) {
      // One letter per parameter: binding an int at 1 and text at 2 gives "it". The same SQL bound
      // with other types is prepared under a separate name, because parameter types are fixed when
      // the statement is prepared.
      signature += types_[i] == kInt8 ? 'i' : types_[i] == kText ? 't' : 'n';
      pointers.push_back(values_[i] ? values_[i]->c_str() : nullptr);
    }
    const auto& name =
        db_.prepared(sql_, signature, types_.data(), static_cast<int>(types_.size()));
    // A null pointer sends SQL NULL. The null lengths and formats, and the final 0, send
    // parameters and ask for results as text.
    result_ = checked(PQexecPrepared(db_.handle(), name.c_str(), static_cast<int>(pointers.size()),
                                     pointers.data(), nullptr, nullptr, 0),
                      db_.handle(), "step");
  }

  PgDatabase& db_;
  std::string sql_;
  std::vector<std::optional<std::string>> values_;
  std::vector<Oid> types_;
  Result result_{nullptr, PQclear};
  int row_ = -1;
};

}  // namespace

std::string numbered_placeholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  int next = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    // Scanning stops at the next matching quote, so a doubled quote such as 'it''s' is copied as
    // two adjacent quoted runs. An unterminated quote copies the rest of the text.
    if (c == '\'' || c == '"') {
      // Quoted text or name, doubled quotes inside it included: copied as it is.
      auto end = i + 1;
      while (end < sql.size() && sql[end] != c) {
        ++end;
      }
      out.append(sql.substr(i, end - i + 1));
      i = end;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      // The comment is copied up to the newline; i = end - 1 lets the loop's ++i land on the
      // newline, which is then copied as an ordinary character.
      auto end = sql.find('\n', i);
      end = end == std::string_view::npos ? sql.size() : end;
      out.append(sql.substr(i, end - i));
      i = end - 1;
    } else if (c == '?') {
      out += '$';
      out += std::to_string(++next);
    } else {
      out += c;
    }
  }
  return out;
}

PgDatabase::PgDatabase(const std::string& address) : conn_(PQconnectdb(address.c_str()), PQfinish) {
  // PQconnectdb returns null only when it cannot allocate; other failures show in PQstatus.
  if (!conn_) {
    throw std::runtime_error("PostgreSQL: out of memory");
  }
  if (PQstatus(conn_.get()) != CONNECTION_OK) {
    fail("PostgreSQL connection", PQerrorMessage(conn_.get()));
  }
  // Notices ("already exists, skipping") are not errors and have no reader here.
  PQsetNoticeProcessor(
      conn_.get(), [](void*, const char*) {}, nullptr);
  exec("SET client_encoding = 'UTF8'");
}

void PgDatabase::exec(std::string_view sql) {
  checked(PQexec(conn_.get(), std::string(sql).c_str()), conn_.get(), "sql");
}

Statement PgDatabase::prepare(std::string_view sql) {
  return Statement(std::make_unique<PgStatement>(*this, numbered_placeholders(sql)));
}

bool PgDatabase::usable() const {
  // Usable only when connected and idle, that is, not inside a transaction or a failed one.
  return PQstatus(conn_.get()) == CONNECTION_OK && PQtransactionStatus(conn_.get()) == PQTRANS_IDLE;
}

const std::string& PgDatabase::prepared(const std::string& sql, const std::string& signature,
                                        const unsigned* types, int count) {
  auto key = signature + ':' + sql;
  if (auto it = prepared_.find(key); it != prepared_.end()) {
    return it->second;
  }
  // Entries are never removed, so size + 1 yields a name not yet used on this connection. If
  // PQprepare fails, checked throws before the entry is stored, and the next call tries again.
  auto name = "q" + std::to_string(prepared_.size() + 1);
  checked(PQprepare(conn_.get(), name.c_str(), sql.c_str(), count, types), conn_.get(), "prepare");
  // The returned reference stays valid across later inserts, because unordered_map never moves its
  // elements.
  return prepared_.emplace(std::move(key), std::move(name)).first->second;
}

}  // namespace quoril
