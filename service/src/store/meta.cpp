/*
 * Reads and writes key-value rows of the meta table, each call on its own connection.
 */
#include "store/meta.hpp"

namespace quoril {

std::optional<std::string> MetaStore::get(const std::string& key) {
  auto db = shared_.connection();
  auto stmt = db.prepare("SELECT value FROM meta WHERE key = ?");
  stmt.bind(1, key);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return stmt.text(0);
}

void MetaStore::set(const std::string& key, const std::string& value) {
  auto db = shared_.connection();
  // An existing key has its value replaced, so set serves both first and later writes.
  db.prepare(
        "INSERT INTO meta (key, value) VALUES (?, ?) "
        "ON CONFLICT (key) DO UPDATE SET value = excluded.value")
      .bind(1, key)
      .bind(2, value)
      .run();
}

}  // namespace quoril
