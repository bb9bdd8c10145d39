#pragma once

#include <span>
#include <string_view>

#include "store/database.hpp"

namespace quoril {

struct Migration {
  int version;
  std::string_view sql;
  // Where the engines differ beyond types (full-text search), PostgreSQL's own text; empty:
  // `sql` translated.
  std::string_view postgres_sql = {};
};

// The schema's history. Never edit an applied migration; append a new one. It is written for
// SQLite; PostgreSQL's list is the same history translated to its types, number for number.
std::span<const Migration> schema_migrations();           // SQLite
std::span<const Migration> postgres_schema_migrations();  // PostgreSQL

// Applies, each in its own transaction and in the order given (ascending numbers), the
// migrations the database has not had yet. Returns the highest version applied.
int migrate(Database& db, std::span<const Migration> migrations);

}  // namespace quoril
