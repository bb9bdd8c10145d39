#pragma once

#include <span>
#include <string_view>

#include "store/sqlite.hpp"

namespace quoril {

struct Migration {
  int version;
  std::string_view sql;
};

// The schema's history. Never edit an applied migration; append a new one.
std::span<const Migration> schema_migrations();

// Applies, each in its own transaction and in the order given (ascending numbers), the
// migrations the database has not had yet. Returns the highest version applied.
int migrate(Database& db, std::span<const Migration> migrations);

}  // namespace quoril
