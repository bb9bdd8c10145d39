/*
 * Records share tokens, answers whether a reader may open a note through one, and stores threaded
 * comments on notes. Both share checks build on kLiveShares, which joins the share to its note and
 * to a contacts row from owner to reader. A share therefore counts only while the note is live and
 * the two are friends, and a token, note, reader and expiry are matched against the current time.
 * Comments are read through one joined column list and turned into ArticleComment by read, whose
 * column order must match that list.
 */
#include "store/article_shares.hpp"

namespace quoril {
namespace {

// Each comment row carries its author's nickname and avatar, and the nickname of the author of the
// comment it replies to. The LEFT JOINs keep top-level comments, whose parent matches no row, and
// COALESCE gives them an empty parent nickname.
constexpr const char* kCommentColumns =
    "SELECT c.id, c.article_id, c.parent_id, c.user_id, u.nickname, u.avatar, "
    "COALESCE(pu.nickname, ''), c.content, c.created_at FROM article_comments c JOIN users u ON "
    "u.id = c.user_id LEFT JOIN article_comments p ON p.id = c.parent_id LEFT JOIN users pu ON "
    "pu.id = p.user_id ";

// Shares of live notes whose owner and reader are friends now. Whether they are is asked at
// every read rather than acted on when a friendship ends: the share row may stay, it just opens
// nothing while they are apart, and opens the note again (until it expires) if they make friends
// again.
constexpr const char* kLiveShares =
    "SELECT 1 FROM article_shares s JOIN articles a ON a.id = s.article_id JOIN contacts f ON "
    "f.user_id = a.user_id AND f.friend_id = s.to_user_id WHERE a.deleted_at = 0 AND ";

// Column positions 0 to 8 follow the order of kCommentColumns and the field order of
// ArticleComment; a change to one needs the same change in the others.
ArticleComment read(const Statement& stmt) {
  return ArticleComment{stmt.int64(0), stmt.int64(1), stmt.int64(2), stmt.int64(3), stmt.text(4),
                        stmt.text(5),  stmt.text(6),  stmt.text(7),  stmt.int64(8)};
}

}  // namespace

// Stores the row as given: the token, note, reader and expiry are not checked here.
void ArticleShareStore::add_share(const std::string& token, std::int64_t article_id,
                                  std::int64_t to_user_id, std::int64_t expires_at) {
  auto db = shared_.connection();
  db.prepare(
        "INSERT INTO article_shares (token, article_id, to_user_id, expires_at) VALUES (?, ?, "
        "?, ?)")
      .bind(1, token)
      .bind(2, article_id)
      .bind(3, to_user_id)
      .bind(4, expires_at)
      .run();
}

bool ArticleShareStore::share_valid(const std::string& token, std::int64_t article_id,
                                    std::int64_t reader, std::int64_t now) {
  auto db = shared_.connection();
  // Expiry is strict: a share with expires_at equal to `now` no longer opens the note.
  auto stmt = db.prepare(std::string(kLiveShares) +
                         "s.token = ? AND s.article_id = ? AND s.to_user_id = ? AND "
                         "s.expires_at > ?");
  stmt.bind(1, token).bind(2, article_id).bind(3, reader).bind(4, now);
  return stmt.step();
}

bool ArticleShareStore::holds_share(std::int64_t article_id, std::int64_t reader,
                                    std::int64_t now) {
  auto db = shared_.connection();
  // The same test as share_valid without the token, so any one unexpired share of the note to this
  // reader is enough.
  auto stmt = db.prepare(std::string(kLiveShares) +
                         "s.article_id = ? AND s.to_user_id = ? AND s.expires_at > ?");
  stmt.bind(1, article_id).bind(2, reader).bind(3, now);
  return stmt.step();
}

// The rows come in id order, which is creation order, across all threads of the note.
std::vector<ArticleComment> ArticleShareStore::comments(std::int64_t article_id) {
  auto db = shared_.connection();
  auto stmt = db.prepare(std::string(kCommentColumns) + "WHERE c.article_id = ? ORDER BY c.id");
  stmt.bind(1, article_id);
  std::vector<ArticleComment> found;
  while (stmt.step()) {
    found.push_back(read(stmt));
  }
  return found;
}

std::optional<ArticleComment> ArticleShareStore::comment(std::int64_t id) {
  auto db = shared_.connection();
  auto stmt = db.prepare(std::string(kCommentColumns) + "WHERE c.id = ?");
  stmt.bind(1, id);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return read(stmt);
}

// parent_id is stored as given; a value that matches no comment reads back with an empty parent
// nickname.
std::int64_t ArticleShareStore::add_comment(std::int64_t article_id, std::int64_t parent_id,
                                            std::int64_t user_id, const std::string& content,
                                            std::int64_t now) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "INSERT INTO article_comments (article_id, parent_id, user_id, content, created_at) VALUES "
      "(?, ?, ?, ?, ?) RETURNING id");
  stmt.bind(1, article_id).bind(2, parent_id).bind(3, user_id).bind(4, content).bind(5, now);
  stmt.step();
  return stmt.int64(0);
}

void ArticleShareStore::remove_comment(std::int64_t id) {
  auto db = shared_.connection();
  // The recursive CTE starts from the given id and keeps adding comments whose parent is already
  // in the set, so one statement deletes the whole subtree. An id that matches no row deletes
  // nothing.
  db.prepare(
        "WITH RECURSIVE thread(id) AS (SELECT ? UNION ALL SELECT c.id FROM article_comments c "
        "JOIN thread t ON c.parent_id = t.id) DELETE FROM article_comments WHERE id IN "
        "(SELECT id FROM thread)")
      .bind(1, id)
      .run();
}

}  // namespace quoril
