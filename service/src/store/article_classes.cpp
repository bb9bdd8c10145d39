/*
 * Keeps each user's note categories and tags in the shared database, with counts of the live notes
 * in each. A default category is looked up by its is_default = 1 flag and made on first need, and
 * remove_class moves a deleted category's notes into it inside one transaction. New categories get
 * a sort value below the user's lowest, and sort_classes later rewrites every value from 0 up.
 * Tags are unique per name, so create_tag gives nothing on a clash, and remove_tag refuses while
 * any live note carries the tag.
 */
#include "store/article_classes.hpp"

#include <algorithm>
#include <set>

namespace quoril {
namespace {

// The name written into a default category when default_class has to create one.
constexpr const char* kDefaultClassName = "默认分类";

}  // namespace

// Returns the id of the user's one row with is_default = 1; when there is none, inserts it with
// sort 0 and returns the new id, so every later call finds the same row.
std::int64_t ArticleClassStore::default_class(std::int64_t user_id, std::int64_t now) {
  auto db = shared_.connection();
  auto found = db.prepare("SELECT id FROM article_classes WHERE user_id = ? AND is_default = 1");
  found.bind(1, user_id);
  if (found.step()) {
    return found.int64(0);
  }
  auto made = db.prepare(
      "INSERT INTO article_classes (user_id, class_name, is_default, sort, created_at) VALUES "
      "(?, ?, 1, 0, ?) RETURNING id");
  made.bind(1, user_id).bind(2, kDefaultClassName).bind(3, now);
  made.step();
  return made.int64(0);
}

// Every category of the user, ordered by sort and then by id so that rows with equal sort keep a
// stable order; each row carries the number of its notes outside the bin.
std::vector<ArticleClass> ArticleClassStore::classes(std::int64_t user_id) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "SELECT c.id, c.class_name, (SELECT COUNT(*) FROM articles a WHERE a.classify_id = c.id "
      "AND a.deleted_at = 0), c.is_default FROM article_classes c WHERE c.user_id = ? ORDER BY "
      "c.sort, c.id");
  stmt.bind(1, user_id);
  std::vector<ArticleClass> classes;
  while (stmt.step()) {
    classes.push_back(
        {stmt.int64(0), stmt.text(1), stmt.int64(2), static_cast<int>(stmt.int64(3))});
  }
  return classes;
}

// True only when the id exists and belongs to this user; another user's id reads the same as a
// missing one.
bool ArticleClassStore::owns_class(std::int64_t user_id, std::int64_t id) {
  auto db = shared_.connection();
  auto stmt = db.prepare("SELECT 1 FROM article_classes WHERE id = ? AND user_id = ?");
  stmt.bind(1, id).bind(2, user_id);
  return stmt.step();
}

// The new row takes is_default = 2 and a sort one below the user's lowest, so it comes first in
// classes().
std::int64_t ArticleClassStore::create_class(std::int64_t user_id, const std::string& name,
                                             std::int64_t now) {
  auto db = shared_.connection();
  // New categories come first, as the library shows them right after creating one.
  auto stmt = db.prepare(
      "INSERT INTO article_classes (user_id, class_name, is_default, sort, created_at) "
      "SELECT ?, ?, 2, COALESCE(MIN(sort), 0) - 1, ? FROM article_classes WHERE user_id = ? "
      "RETURNING id");
  stmt.bind(1, user_id).bind(2, name).bind(3, now).bind(4, user_id);
  stmt.step();
  return stmt.int64(0);
}

// The user_id test keeps another user's category untouched; RETURNING makes step() report whether
// a row matched.
bool ArticleClassStore::rename_class(std::int64_t user_id, std::int64_t id,
                                     const std::string& name) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "UPDATE article_classes SET class_name = ? WHERE id = ? AND user_id = ? RETURNING id");
  stmt.bind(1, name).bind(2, id).bind(3, user_id);
  return stmt.step();
}

// Missing when the id is not this user's, IsDefault when it is the default category, otherwise
// moves its notes and deletes it.
ArticleClassStore::Removal ArticleClassStore::remove_class(std::int64_t user_id, std::int64_t id,
                                                           std::int64_t now) {
  // The fallback is looked up, or created, before any check, so a call that ends as Missing or
  // IsDefault can still leave a new default category behind.
  auto fallback = default_class(user_id, now);
  auto db = shared_.connection();
  {
    auto found = db.prepare("SELECT is_default FROM article_classes WHERE id = ? AND user_id = ?");
    found.bind(1, id).bind(2, user_id);
    if (!found.step()) {
      return Removal::Missing;
    }
    if (found.int64(0) == 1) {
      return Removal::IsDefault;
    }
  }
  // Its notes, in the bin too, are kept in the default category.
  Transaction tx(db);
  // Reassigns every note of the category, live or in the bin, before the category row goes, both
  // in the same transaction.
  db.prepare("UPDATE articles SET classify_id = ? WHERE classify_id = ?")
      .bind(1, fallback)
      .bind(2, id)
      .run();
  db.prepare("DELETE FROM article_classes WHERE id = ?").bind(1, id).run();
  tx.commit();
  return Removal::Removed;
}

// Gives each id its position in `ids` as its new sort: for [7, 3, 9], 7 gets 0, 3 gets 1 and 9
// gets 2.
bool ArticleClassStore::sort_classes(std::int64_t user_id, const std::vector<std::int64_t>& ids) {
  auto db = shared_.connection();
  std::set<std::int64_t> owned;
  auto stmt = db.prepare("SELECT id FROM article_classes WHERE user_id = ?");
  stmt.bind(1, user_id);
  while (stmt.step()) {
    owned.insert(stmt.int64(0));
  }
  // The set comparison checks that the same ids are present, and the size check rules out repeats:
  // owned {3, 5} and ids [3, 3, 5] make equal sets, but 3 is not 2, so the call is refused.
  if (std::set<std::int64_t>(ids.begin(), ids.end()) != owned || ids.size() != owned.size()) {
    return false;
  }
  Transaction tx(db);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    db.prepare("UPDATE article_classes SET sort = ? WHERE id = ?")
        .bind(1, static_cast<std::int64_t>(i))
        .bind(2, ids[i])
        .run();
  }
  tx.commit();
  return true;
}

// The user's tags in id order, each with the number of live notes linked to it; links from notes
// in the bin are not counted.
std::vector<ArticleTag> ArticleClassStore::tags(std::int64_t user_id) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "SELECT t.id, t.tag_name, (SELECT COUNT(*) FROM article_tag_links l JOIN articles a ON "
      "a.id = l.article_id WHERE l.tag_id = t.id AND a.deleted_at = 0) FROM article_tags t "
      "WHERE t.user_id = ? ORDER BY t.id");
  stmt.bind(1, user_id);
  std::vector<ArticleTag> tags;
  while (stmt.step()) {
    tags.push_back({stmt.int64(0), stmt.text(1), stmt.int64(2)});
  }
  return tags;
}

// Runs one query per id and stops at the first id that is not the user's; an empty list gives
// true.
bool ArticleClassStore::owns_tags(std::int64_t user_id, const std::vector<std::int64_t>& ids) {
  auto db = shared_.connection();
  return std::all_of(ids.begin(), ids.end(), [&](std::int64_t id) {
    auto stmt = db.prepare("SELECT 1 FROM article_tags WHERE id = ? AND user_id = ?");
    stmt.bind(1, id).bind(2, user_id);
    return stmt.step();
  });
}

// With ON CONFLICT DO NOTHING, a clash inserts nothing and RETURNING yields no row, so step() is
// false and the result is empty.
std::optional<std::int64_t> ArticleClassStore::create_tag(std::int64_t user_id,
                                                          const std::string& name,
                                                          std::int64_t now) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "INSERT INTO article_tags (user_id, tag_name, created_at) VALUES (?, ?, ?) ON CONFLICT "
      "DO NOTHING RETURNING id");
  stmt.bind(1, user_id).bind(2, name).bind(3, now);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return stmt.int64(0);
}

// Missing when the tag is not this user's, InUse while any live note carries it, otherwise deletes
// the tag and all its links.
ArticleClassStore::TagRemoval ArticleClassStore::remove_tag(std::int64_t user_id, std::int64_t id) {
  auto db = shared_.connection();
  {
    // The same live-note count as tags(); a tag carried only by notes in the bin counts 0 and may
    // be removed.
    auto found = db.prepare(
        "SELECT (SELECT COUNT(*) FROM article_tag_links l JOIN articles a ON a.id = "
        "l.article_id WHERE l.tag_id = t.id AND a.deleted_at = 0) FROM article_tags t WHERE t.id "
        "= ? AND t.user_id = ?");
    found.bind(1, id).bind(2, user_id);
    if (!found.step()) {
      return TagRemoval::Missing;
    }
    if (found.int64(0) > 0) {
      return TagRemoval::InUse;
    }
  }
  // Notes in the bin lose the tag; they would otherwise hold an id that no longer exists.
  Transaction tx(db);
  // Links are deleted before the tag, and both deletions happen in one transaction.
  db.prepare("DELETE FROM article_tag_links WHERE tag_id = ?").bind(1, id).run();
  db.prepare("DELETE FROM article_tags WHERE id = ?").bind(1, id).run();
  tx.commit();
  return TagRemoval::Removed;
}

}  // namespace quoril
