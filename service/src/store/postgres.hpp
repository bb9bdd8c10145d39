#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "store/database.hpp"

struct pg_conn;

namespace quoril {

// Rewrites SQLite's `?` placeholders as PostgreSQL's `$1`, `$2`, …, leaving quoted text,
// quoted names and comments alone.
std::string numbered_placeholders(std::string_view sql);

// One connection to a PostgreSQL server. Statements are prepared once per connection and
// reused; values travel as text, typed as bigint or text by the bind() that set them.
class PgDatabase final : public Database {
 public:
  explicit PgDatabase(const std::string& address);

  void exec(std::string_view sql) override;
  Statement prepare(std::string_view sql) override;
  Engine engine() const override { return Engine::Postgres; }
  void begin() override { exec("BEGIN"); }
  bool usable() const override;

  pg_conn* handle() const { return conn_.get(); }
  // The server-side name of `sql` prepared with these parameter types, preparing it first
  // when this connection has not seen it yet.
  const std::string& prepared(const std::string& sql, const std::string& signature,
                              const unsigned* types, int count);

 private:
  std::unique_ptr<pg_conn, void (*)(pg_conn*)> conn_;
  std::unordered_map<std::string, std::string> prepared_;
};

}  // namespace quoril
