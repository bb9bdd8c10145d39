/*
 * Moves a user's own row of one of two tables into the recycle bin and back by setting deleted_at
 * to a time or to 0. RETURNING id makes step() report whether a row matched.
 */
#include "store/recycle_bin.hpp"

#include <mutex>
#include <string>

namespace quoril {
namespace {

// Table names come from this list only, never from a request.
const char* table_name(BinTable table) {
  // Any value other than Articles maps to article_annexes.
  return table == BinTable::Articles ? "articles" : "article_annexes";
}

}  // namespace

// Only rows with deleted_at 0 move, so moving the same row again, or someone else's row, returns
// false.
bool move_to_bin(SharedDb& shared, BinTable table, std::int64_t user_id, std::int64_t id,
                 std::int64_t now) {
  auto db = shared.connection();
  auto stmt = db.prepare(std::string("UPDATE ") + table_name(table) +
                         " SET deleted_at = ? WHERE id = ? AND user_id = ? AND "
                         "deleted_at = 0 RETURNING id");
  stmt.bind(1, now).bind(2, id).bind(3, user_id);
  return stmt.step();
}

// Only rows with a positive deleted_at are restored; otherwise the result is false.
bool take_from_bin(SharedDb& shared, BinTable table, std::int64_t user_id, std::int64_t id) {
  auto db = shared.connection();
  auto stmt = db.prepare(std::string("UPDATE ") + table_name(table) +
                         " SET deleted_at = 0 WHERE id = ? AND user_id = ? AND "
                         "deleted_at > 0 RETURNING id");
  stmt.bind(1, id).bind(2, user_id);
  return stmt.step();
}

}  // namespace quoril
