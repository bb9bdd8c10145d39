/*
 * Keeps the rows of note attachments and their recycle-bin state; callers handle the files using
 * the stored names returned here. Every read except stored_names_of_article uses kColumns, which
 * joins the owning article to get its title, and read maps those nine columns by position into
 * Annex. deleted_at is 0 for a live attachment and the bin time otherwise. to_bin and restore hand
 * off to the shared recycle-bin helpers, remove deletes only rows already in the bin, and expired
 * lists binned rows up to a cutoff.
 */
#include "store/article_annexes.hpp"

#include "store/recycle_bin.hpp"

namespace quoril {
namespace {

constexpr const char* kColumns =
    "SELECT x.id, x.user_id, x.article_id, x.annex_name, x.annex_size, x.stored_name, "
    "x.deleted_at, x.created_at, a.title FROM article_annexes x JOIN articles a ON a.id = "
    "x.article_id ";

// Column positions follow kColumns; the last one is the joined article title.
Annex read(const Statement& stmt) {
  return Annex{stmt.int64(0), stmt.int64(1), stmt.int64(2), stmt.text(3), stmt.int64(4),
               stmt.text(5),  stmt.int64(6), stmt.int64(7), stmt.text(8)};
}

std::vector<Annex> read_all(Statement& stmt) {
  std::vector<Annex> annexes;
  while (stmt.step()) {
    annexes.push_back(read(stmt));
  }
  return annexes;
}

}  // namespace

// The count and the insert share one transaction. The check returns a row only for a live article
// owned by `user_id`, and it counts only live attachments. For example, with max_per_article 10,
// nine live attachments allow the insert and ten refuse it; binned ones never count.
std::optional<Annex> AnnexStore::create(const Annex& annex, int max_per_article, std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  {
    auto check = db.prepare(
        "SELECT (SELECT COUNT(*) FROM article_annexes x WHERE x.article_id = a.id AND "
        "x.deleted_at = 0) FROM articles a WHERE a.id = ? AND a.user_id = ? AND a.deleted_at = "
        "0");
    check.bind(1, annex.article_id).bind(2, annex.user_id);
    if (!check.step() || check.int64(0) >= max_per_article) {
      return std::nullopt;
    }
  }
  // The result keeps the caller's other fields as passed and replaces only the id and the creation
  // time.
  Annex made = annex;
  made.created_at = now;
  {
    // The statement is done before the commit: SQLite refuses to commit under a live one.
    auto stmt = db.prepare(
        "INSERT INTO article_annexes (user_id, article_id, annex_name, annex_size, stored_name, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?) RETURNING id");
    stmt.bind(1, annex.user_id)
        .bind(2, annex.article_id)
        .bind(3, annex.annex_name)
        .bind(4, annex.annex_size)
        .bind(5, annex.stored_name)
        .bind(6, now);
    stmt.step();
    made.id = stmt.int64(0);
  }
  tx.commit();
  return made;
}

// Finds attachments whether or not they are in the bin; because of the inner join, one whose
// article row is gone is not found.
std::optional<Annex> AnnexStore::find(std::int64_t id) {
  auto db = shared_.connection();
  auto stmt = db.prepare(std::string(kColumns) + "WHERE x.id = ?");
  stmt.bind(1, id);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return read(stmt);
}

std::vector<Annex> AnnexStore::of_article(std::int64_t article_id) {
  auto db = shared_.connection();
  auto stmt = db.prepare(std::string(kColumns) +
                         "WHERE x.article_id = ? AND x.deleted_at = 0 ORDER BY x.id");
  stmt.bind(1, article_id);
  return read_all(stmt);
}

bool AnnexStore::to_bin(std::int64_t user_id, std::int64_t id, std::int64_t now) {
  return move_to_bin(shared_, BinTable::Annexes, user_id, id, now);
}

bool AnnexStore::restore(std::int64_t user_id, std::int64_t id) {
  return take_from_bin(shared_, BinTable::Annexes, user_id, id);
}

std::vector<Annex> AnnexStore::bin(std::int64_t user_id) {
  auto db = shared_.connection();
  // Newest deletions come first, with ties broken by the higher id.
  auto stmt = db.prepare(std::string(kColumns) +
                         "WHERE x.user_id = ? AND x.deleted_at > 0 ORDER BY "
                         "x.deleted_at DESC, x.id DESC");
  stmt.bind(1, user_id);
  return read_all(stmt);
}

// Deletes only a binned row owned by `user_id`; the returned stored name is what the caller
// removes from disk.
std::optional<std::string> AnnexStore::remove(std::int64_t user_id, std::int64_t id) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "DELETE FROM article_annexes WHERE id = ? AND user_id = ? AND deleted_at > 0 RETURNING "
      "stored_name");
  stmt.bind(1, id).bind(2, user_id);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return stmt.text(0);
}

// Reads the attachment table alone, with no bin filter, so binned attachments are included.
std::vector<std::string> AnnexStore::stored_names_of_article(std::int64_t article_id) {
  auto db = shared_.connection();
  auto stmt = db.prepare("SELECT stored_name FROM article_annexes WHERE article_id = ?");
  stmt.bind(1, article_id);
  std::vector<std::string> names;
  while (stmt.step()) {
    names.push_back(stmt.text(0));
  }
  return names;
}

std::vector<Annex> AnnexStore::expired(std::int64_t before) {
  auto db = shared_.connection();
  // Covers every user, and the cutoff is inclusive: a row deleted exactly at `before` is listed.
  auto stmt = db.prepare(std::string(kColumns) + "WHERE x.deleted_at > 0 AND x.deleted_at <= ?");
  stmt.bind(1, before);
  return read_all(stmt);
}

}  // namespace quoril
