/*
 * Computes a user's stored bytes from three tables in one query, and records media files, whose
 * rows feed the first of its sums.
 */
#include "store/user_storage.hpp"

#include "store/uploads.hpp"

namespace quoril {

std::int64_t UserStorage::used_bytes(std::int64_t user_id, std::int64_t expired_before) {
  auto db = shared_.connection();
  // COALESCE makes a table with no rows for the user add 0 rather than turning the total NULL. An
  // unsent upload counts by its announced file_size only while updated_at >= expired_before, the
  // opposite of abandoned_since.
  auto stmt = db.prepare(
      "SELECT (SELECT COALESCE(SUM(size), 0) FROM media_files WHERE user_id = ?) + "
      "(SELECT COALESCE(SUM(annex_size), 0) FROM article_annexes WHERE user_id = ?) + "
      "(SELECT COALESCE(SUM(file_size), 0) FROM uploads WHERE user_id = ? "
      "AND (state = ? OR updated_at >= ?))");
  stmt.bind(1, user_id)
      .bind(2, user_id)
      .bind(3, user_id)
      .bind(4, static_cast<std::int64_t>(UploadState::Sent))
      .bind(5, expired_before);
  stmt.step();
  return stmt.int64(0);
}

void UserStorage::record_media(std::int64_t user_id, const std::string& name, std::int64_t size,
                               std::int64_t now) {
  auto db = shared_.connection();
  db.prepare("INSERT INTO media_files (name, user_id, size, created_at) VALUES (?, ?, ?, ?)")
      .bind(1, name)
      .bind(2, user_id)
      .bind(3, size)
      .bind(4, now)
      .run();
}

}  // namespace quoril
