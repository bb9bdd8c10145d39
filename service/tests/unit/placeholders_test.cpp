/*
 * Checks that numbered_placeholders turns each ? bind mark of an SQLite statement into the
 * Postgres $1, $2, … form, numbered left to right. Marks inside single-quoted strings,
 * double-quoted names and -- line comments are left as they are.
 */
#include <gtest/gtest.h>

#include "store/postgres.hpp"

namespace quoril {
namespace {

TEST(NumberedPlaceholders, NumbersOnlyTheMarksOutsideQuotesAndComments) {
  struct Case {
    const char* sqlite;
    const char* postgres;
  };
  // '' inside a string does not end it, so the ? after it is still quoted. A lone minus does not
  // start a comment. A backslash does not escape in SQL, so '\\' closes the string.
  const Case cases[] = {
      {"SELECT 1", "SELECT 1"},
      {"SELECT * FROM t WHERE a = ? AND b = ?", "SELECT * FROM t WHERE a = $1 AND b = $2"},
      {"INSERT INTO t VALUES (?,?,?)", "INSERT INTO t VALUES ($1,$2,$3)"},
      {"SELECT '?' || ?", "SELECT '?' || $1"},
      {"SELECT 'it''s ?', ?", "SELECT 'it''s ?', $1"},
      {"SELECT \"odd?name\" FROM t WHERE x = ?", "SELECT \"odd?name\" FROM t WHERE x = $1"},
      {"SELECT ? -- why?\nFROM t WHERE y = ?", "SELECT $1 -- why?\nFROM t WHERE y = $2"},
      {"SELECT x - ? FROM t", "SELECT x - $1 FROM t"},
      {"SELECT a LIKE ? ESCAPE '\\'", "SELECT a LIKE $1 ESCAPE '\\'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numbered_placeholders(c.sqlite), c.postgres) << c.sqlite;
  }
}

}  // namespace
}  // namespace quoril
