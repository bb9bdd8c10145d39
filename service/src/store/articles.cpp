/*
 * Reads and writes a user's notes, their tags, and the recycle bin, where a note with deleted_at >
 * 0 sits. Queries share two column lists that read() turns into an Article, one of them with the
 * text blanked out for lists. Tag ids come from a second query in fill_tags and are merged in by
 * note id. Moving to and from the bin is handed to the recycle-bin helpers, and permanent removal
 * works only on notes already in the bin.
 */
#include "store/articles.hpp"

#include <map>

#include "store/recycle_bin.hpp"

namespace quoril {
namespace {

// The LEFT JOIN keeps notes whose category row is gone, and COALESCE gives them an empty
// class_name.
constexpr const char* kColumns =
    "SELECT a.id, a.user_id, a.classify_id, COALESCE(c.class_name, ''), a.title, a.md_content, "
    "a.abstract, a.image, a.is_asterisk, a.deleted_at, a.created_at, a.updated_at FROM articles a "
    "LEFT JOIN article_classes c ON c.id = a.classify_id ";

// The same columns with the text left out, for lists.
constexpr const char* kSummaryColumns =
    "SELECT a.id, a.user_id, a.classify_id, COALESCE(c.class_name, ''), a.title, '', "
    "a.abstract, a.image, a.is_asterisk, a.deleted_at, a.created_at, a.updated_at FROM articles a "
    "LEFT JOIN article_classes c ON c.id = a.classify_id ";

// tag_ids is left empty here; only list and find fill it, through fill_tags.
Article read(const Statement& stmt) {
  return Article{stmt.int64(0),
                 stmt.int64(1),
                 stmt.int64(2),
                 stmt.text(3),
                 stmt.text(4),
                 stmt.text(5),
                 stmt.text(6),
                 stmt.text(7),
                 static_cast<int>(stmt.int64(8)),
                 stmt.int64(9),
                 stmt.int64(10),
                 stmt.int64(11),
                 {}};
}

// A LIKE pattern that matches `text` anywhere, its own % and _ taken literally.
std::string contains_pattern(const std::string& text) {
  // Each %, _ and backslash gets a backslash in front to match ESCAPE '\\' in list, and the result
  // is wrapped in %: for 50%_off the pattern is %50\%\_off%.
  std::string pattern = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') {
      pattern += '\\';
    }
    pattern += c;
  }
  return pattern + "%";
}

// Each order ends on the id so that notes with equal keys keep a fixed order; NewestFirst and any
// value not listed fall through to the newest-first order.
const char* order_of(ArticleSort sort) {
  switch (sort) {
    case ArticleSort::OldestFirst:
      return " ORDER BY a.updated_at ASC, a.id ASC";
    case ArticleSort::TitleAsc:
      return " ORDER BY a.title ASC, a.id ASC";
    case ArticleSort::TitleDesc:
      return " ORDER BY a.title DESC, a.id DESC";
    case ArticleSort::NewestFirst:
      break;
  }
  return " ORDER BY a.updated_at DESC, a.id DESC";
}

}  // namespace

std::vector<Article> ArticleStore::list(std::int64_t user_id, const ArticleQuery& query) {
  // Conditions are appended in a fixed order; the binds below must follow that same order.
  std::string sql = std::string(kSummaryColumns) + "WHERE a.user_id = ? AND a.deleted_at = 0";
  if (query.find == ArticleFind::Starred) {
    sql += " AND a.is_asterisk = 1";
  } else if (query.find == ArticleFind::Category) {
    sql += " AND a.classify_id = ?";
  } else if (query.find == ArticleFind::Tag) {
    sql +=
        " AND EXISTS (SELECT 1 FROM article_tag_links l WHERE l.article_id = a.id AND "
        "l.tag_id = ?)";
  }
  if (!query.keyword.empty()) {
    // LOWER on both sides: SQLite's LIKE ignores ASCII case, PostgreSQL's does not.
    sql +=
        " AND (LOWER(a.title) LIKE LOWER(?) ESCAPE '\\' OR LOWER(a.md_content) LIKE LOWER(?) "
        "ESCAPE '\\')";
  }
  // Tag ids are not part of the SQL; fill_tags adds them after the rows are read.
  sql += order_of(query.sort);

  std::vector<Article> articles;
  {
    auto db = shared_.connection();
    auto stmt = db.prepare(sql);
    // Placeholder numbers go up as conditions were added: the user is 1, a category or tag id is 2
    // when present, and the pattern fills the next two, once for the title and once for the text.
    int index = 1;
    stmt.bind(index++, user_id);
    if (query.find == ArticleFind::Category) {
      stmt.bind(index++, query.classify_id);
    } else if (query.find == ArticleFind::Tag) {
      stmt.bind(index++, query.tag_id);
    }
    if (!query.keyword.empty()) {
      auto pattern = contains_pattern(query.keyword);
      stmt.bind(index, pattern).bind(index + 1, pattern);
    }
    while (stmt.step()) {
      articles.push_back(read(stmt));
    }
  }
  // Precondition: every article passed in belongs to the owner of the first one, whose id alone
  // selects the links.
  fill_tags(articles);
  return articles;
}

void ArticleStore::fill_tags(std::vector<Article>& articles) {
  if (articles.empty()) {
    return;
  }
  // One query fetches every tag link of the owner rather than one per note, and ORDER BY tag_id
  // leaves each note's list in ascending order.
  std::map<std::int64_t, std::vector<std::int64_t>> tags;
  {
    auto db = shared_.connection();
    auto stmt = db.prepare(
        "SELECT l.article_id, l.tag_id FROM article_tag_links l JOIN articles a ON a.id = "
        "l.article_id WHERE a.user_id = ? ORDER BY l.tag_id");
    stmt.bind(1, articles.front().user_id);
    while (stmt.step()) {
      tags[stmt.int64(0)].push_back(stmt.int64(1));
    }
  }
  // A note with no links keeps its empty tag_ids.
  for (auto& article : articles) {
    if (auto it = tags.find(article.id); it != tags.end()) {
      article.tag_ids = it->second;
    }
  }
}

// The user_id test means another user's id finds nothing; in_bin chooses deleted_at > 0 or
// deleted_at = 0.
std::optional<Article> ArticleStore::find(std::int64_t user_id, std::int64_t id, bool in_bin) {
  std::vector<Article> found;
  {
    auto db = shared_.connection();
    auto stmt = db.prepare(std::string(kColumns) + "WHERE a.id = ? AND a.user_id = ? AND " +
                           (in_bin ? "a.deleted_at > 0" : "a.deleted_at = 0"));
    stmt.bind(1, id).bind(2, user_id);
    if (!stmt.step()) {
      return std::nullopt;
    }
    found.push_back(read(stmt));
  }
  fill_tags(found);
  return found.front();
}

// Has no owner test and leaves tag_ids empty; only notes outside the bin are found.
std::optional<Article> ArticleStore::find_live(std::int64_t id) {
  auto db = shared_.connection();
  auto stmt = db.prepare(std::string(kColumns) + "WHERE a.id = ? AND a.deleted_at = 0");
  stmt.bind(1, id);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return read(stmt);
}

// created_at and updated_at both take `now`; the category id is stored as given.
std::int64_t ArticleStore::create(std::int64_t user_id, const ArticleText& text, std::int64_t now) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "INSERT INTO articles (user_id, classify_id, title, md_content, abstract, image, "
      "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
  stmt.bind(1, user_id)
      .bind(2, text.classify_id)
      .bind(3, text.title)
      .bind(4, text.md_content)
      .bind(5, text.abstract)
      .bind(6, text.image)
      .bind(7, now)
      .bind(8, now);
  stmt.step();
  return stmt.int64(0);
}

// Matches only the owner's note outside the bin; RETURNING makes step() true just when a row was
// changed.
bool ArticleStore::update(std::int64_t user_id, std::int64_t id, const ArticleText& text,
                          std::int64_t now) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "UPDATE articles SET classify_id = ?, title = ?, md_content = ?, abstract = ?, image = ?, "
      "updated_at = ? WHERE id = ? AND user_id = ? AND deleted_at = 0 RETURNING id");
  stmt.bind(1, text.classify_id)
      .bind(2, text.title)
      .bind(3, text.md_content)
      .bind(4, text.abstract)
      .bind(5, text.image)
      .bind(6, now)
      .bind(7, id)
      .bind(8, user_id);
  return stmt.step();
}

// Changes the category and updated_at in one statement, under the same owner and live-note test as
// update.
bool ArticleStore::move(std::int64_t user_id, std::int64_t id, std::int64_t classify_id,
                        std::int64_t now) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "UPDATE articles SET classify_id = ?, updated_at = ? WHERE id = ? AND user_id = ? AND "
      "deleted_at = 0 RETURNING id");
  stmt.bind(1, classify_id).bind(2, now).bind(3, id).bind(4, user_id);
  return stmt.step();
}

// Changes only is_asterisk and leaves updated_at as it was; the int is widened for bind.
bool ArticleStore::set_asterisk(std::int64_t user_id, std::int64_t id, int is_asterisk) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "UPDATE articles SET is_asterisk = ? WHERE id = ? AND user_id = ? AND deleted_at = 0 "
      "RETURNING id");
  stmt.bind(1, std::int64_t{is_asterisk}).bind(2, id).bind(3, user_id);
  return stmt.step();
}

// Checks that the note is the owner's and live, then clears its links and inserts the new ones,
// all inside one transaction.
bool ArticleStore::set_tags(std::int64_t user_id, std::int64_t id,
                            const std::vector<std::int64_t>& tag_ids) {
  auto db = shared_.connection();
  Transaction tx(db);
  {
    auto owned =
        db.prepare("SELECT 1 FROM articles WHERE id = ? AND user_id = ? AND deleted_at = 0");
    owned.bind(1, id).bind(2, user_id);
    if (!owned.step()) {
      return false;
    }
  }
  // Every link is deleted first, so the list given replaces the old one; an empty list leaves the
  // note with no tags.
  db.prepare("DELETE FROM article_tag_links WHERE article_id = ?").bind(1, id).run();
  for (auto tag_id : tag_ids) {
    // ON CONFLICT DO NOTHING absorbs repeated ids: [4, 4] leaves a single link to tag 4.
    db.prepare(
          "INSERT INTO article_tag_links (article_id, tag_id) VALUES (?, ?) ON CONFLICT DO "
          "NOTHING")
        .bind(1, id)
        .bind(2, tag_id)
        .run();
  }
  tx.commit();
  return true;
}

// Delegates to the recycle-bin helper with the articles table.
bool ArticleStore::to_bin(std::int64_t user_id, std::int64_t id, std::int64_t now) {
  return move_to_bin(shared_, BinTable::Articles, user_id, id, now);
}

bool ArticleStore::restore(std::int64_t user_id, std::int64_t id) {
  return take_from_bin(shared_, BinTable::Articles, user_id, id);
}

// Returns full rows, text included, most recently deleted first, with the id as tie-break; tag_ids
// are not filled.
std::vector<Article> ArticleStore::bin(std::int64_t user_id) {
  auto db = shared_.connection();
  auto stmt = db.prepare(std::string(kColumns) +
                         "WHERE a.user_id = ? AND a.deleted_at > 0 ORDER BY "
                         "a.deleted_at DESC, a.id DESC");
  stmt.bind(1, user_id);
  std::vector<Article> articles;
  while (stmt.step()) {
    articles.push_back(read(stmt));
  }
  return articles;
}

// deleted_at > 0 means a live note cannot be deleted from here: it has to go to the bin first.
bool ArticleStore::remove(std::int64_t user_id, std::int64_t id) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "DELETE FROM articles WHERE id = ? AND user_id = ? AND deleted_at > 0 RETURNING id");
  stmt.bind(1, id).bind(2, user_id);
  return stmt.step();
}

// Returns (user_id, note id) pairs for every user's notes deleted at or before `before`.
std::vector<std::pair<std::int64_t, std::int64_t>> ArticleStore::expired(std::int64_t before) {
  auto db = shared_.connection();
  auto stmt =
      db.prepare("SELECT user_id, id FROM articles WHERE deleted_at > 0 AND deleted_at <= ?");
  stmt.bind(1, before);
  std::vector<std::pair<std::int64_t, std::int64_t>> found;
  while (stmt.step()) {
    found.emplace_back(stmt.int64(0), stmt.int64(1));
  }
  return found;
}

}  // namespace quoril
