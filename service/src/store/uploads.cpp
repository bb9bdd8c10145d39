/*
 * Reads and writes the uploads table, one row per chunked upload keyed by upload_id. create
 * inserts a row, set_progress moves received and state as chunks arrive, and mark_sent sets Sent
 * once a message refers to it. abandoned_since lists unsent rows idle since a given time, for
 * remove. State is stored as its integer value, so state < Sent selects Receiving and Complete.
 * visible_file_extras reads the messages table instead, to check what a viewer may see of a file
 * message.
 */
#include "store/uploads.hpp"

#include "store/message_kinds.hpp"
#include "store/message_rows.hpp"

namespace quoril {
namespace {

// find reads these columns by index, 0 to 8, so this order and find's must change together.
constexpr const char* kUploadColumns =
    "SELECT upload_id, user_id, file_name, file_size, shard_size, split_num, received, state, "
    "updated_at FROM uploads ";

}  // namespace

void UploadStore::create(const Upload& upload) {
  auto db = shared_.connection();
  // created_at and updated_at both take upload.updated_at, so a new row starts with equal times.
  db.prepare(
        "INSERT INTO uploads (upload_id, user_id, file_name, file_size, shard_size, split_num, "
        "received, state, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .bind(1, upload.upload_id)
      .bind(2, upload.user_id)
      .bind(3, upload.file_name)
      .bind(4, upload.file_size)
      .bind(5, upload.shard_size)
      .bind(6, upload.split_num)
      .bind(7, upload.received)
      .bind(8, static_cast<std::int64_t>(upload.state))
      .bind(9, upload.updated_at)
      .bind(10, upload.updated_at)
      .run();
}

std::optional<Upload> UploadStore::find(const std::string& upload_id) {
  auto db = shared_.connection();
  auto stmt = db.prepare(std::string(kUploadColumns) + "WHERE upload_id = ?");
  stmt.bind(1, upload_id);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return Upload{
      stmt.text(0),  stmt.int64(1), stmt.text(2),  stmt.int64(3),
      stmt.int64(4), stmt.int64(5), stmt.int64(6), static_cast<UploadState>(stmt.int64(7)),
      stmt.int64(8)};
}

// Counts rows in state 0 or 1. COUNT always yields one row, so the unchecked step still leaves a
// value to read.
int UploadStore::unsent_count(std::int64_t user_id) {
  auto db = shared_.connection();
  auto stmt = db.prepare("SELECT COUNT(*) FROM uploads WHERE user_id = ? AND state < ?");
  stmt.bind(1, user_id).bind(2, static_cast<std::int64_t>(UploadState::Sent));
  stmt.step();
  return static_cast<int>(stmt.int64(0));
}

void UploadStore::set_progress(const std::string& upload_id, std::int64_t received,
                               UploadState state, std::int64_t now) {
  auto db = shared_.connection();
  db.prepare("UPDATE uploads SET received = ?, state = ?, updated_at = ? WHERE upload_id = ?")
      .bind(1, received)
      .bind(2, static_cast<std::int64_t>(state))
      .bind(3, now)
      .bind(4, upload_id)
      .run();
}

// updated_at is left as it was. A Sent row is excluded from abandoned_since whatever its time.
void UploadStore::mark_sent(const std::string& upload_id) {
  auto db = shared_.connection();
  db.prepare("UPDATE uploads SET state = ? WHERE upload_id = ?")
      .bind(1, static_cast<std::int64_t>(UploadState::Sent))
      .bind(2, upload_id)
      .run();
}

// The comparison is strict: with before = 1000, a row last updated at 1000 is kept and one at 999
// is listed.
std::vector<std::string> UploadStore::abandoned_since(std::int64_t before) {
  auto db = shared_.connection();
  auto stmt = db.prepare("SELECT upload_id FROM uploads WHERE state < ? AND updated_at < ?");
  stmt.bind(1, static_cast<std::int64_t>(UploadState::Sent)).bind(2, before);
  std::vector<std::string> ids;
  while (stmt.step()) {
    ids.push_back(stmt.text(0));
  }
  return ids;
}

void UploadStore::remove(const std::string& upload_id) {
  auto db = shared_.connection();
  db.prepare("DELETE FROM uploads WHERE upload_id = ?").bind(1, upload_id).run();
}

std::vector<std::string> UploadStore::visible_file_extras(std::int64_t viewer,
                                                          const std::string& msg_id) {
  auto db = shared_.connection();
  auto stmt =
      db.prepare(std::string("SELECT m.extra FROM messages m WHERE m.msg_id = ? AND m.msg_type = ? "
                             "AND m.is_revoked = 0 AND ") +
                 kSeenByViewer);
  // Placeholders 3 to 6 all take the viewer, for the kSeenByViewer condition appended after the
  // fixed filters.
  stmt.bind(1, msg_id)
      .bind(2, std::int64_t{kFile})
      .bind(3, viewer)
      .bind(4, viewer)
      .bind(5, viewer)
      .bind(6, viewer);
  std::vector<std::string> extras;
  while (stmt.step()) {
    extras.push_back(stmt.text(0));
  }
  return extras;
}

}  // namespace quoril
