/*
 * Stores each user's saved emoticon pictures, and decides whether a picture address may be
 * collected by finding it in a message the viewer can read. picture_visible uses LIKE in SQL to
 * narrow the candidate messages, then confirms each one by parsing its JSON body with
 * shows_picture.
 */
#include "store/emoticons.hpp"

#include <nlohmann/json.hpp>

#include "store/message_kinds.hpp"
#include "store/message_rows.hpp"

namespace quoril {
namespace {

// An image body matches on its url field; any other kind is read as a mixed body whose items array
// holds image items with the address in content. Text that does not parse, or parses to something
// other than an object, yields false, because parsing is told not to throw.
bool shows_picture(int msg_type, const std::string& extra, const std::string& url) {
  auto body = nlohmann::json::parse(extra, nullptr, false);
  if (!body.is_object()) {
    return false;
  }
  if (msg_type == kImage) {
    return body.value("url", "") == url;
  }
  const auto& items = body["items"];
  if (!items.is_array()) {
    return false;
  }
  for (const auto& item : items) {
    if (item.is_object() && item.value("type", 0) == kImage && item.value("content", "") == url) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<SavedEmoticon> EmoticonStore::list(std::int64_t user) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "SELECT id, url FROM user_emoticons WHERE user_id = ? ORDER BY created_at DESC, id DESC");
  stmt.bind(1, user);
  std::vector<SavedEmoticon> items;
  while (stmt.step()) {
    items.push_back({stmt.int64(0), stmt.text(1)});
  }
  return items;
}

std::optional<SavedEmoticon> EmoticonStore::add(std::int64_t user, const std::string& url,
                                                std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  // Counts only the user's other pictures, so re-adding one he already has works even at the
  // limit. With 300 saved including this url, the count is 299 and the add goes through; with 300
  // others, it returns nothing. The write lock the Transaction takes keeps two adds from both
  // passing this count.
  auto count = db.prepare("SELECT COUNT(*) FROM user_emoticons WHERE user_id = ? AND url <> ?");
  count.bind(1, user).bind(2, url);
  count.step();
  if (count.int64(0) >= kMaxPerUser) {
    return std::nullopt;
  }
  // Newest first is by time, then id: a picture collected again moves to the front.
  SavedEmoticon saved{0, url};
  {
    // On a repeat, the upsert only moves created_at forward, and RETURNING id gives back the
    // existing row's id.
    auto insert = db.prepare(
        "INSERT INTO user_emoticons (user_id, url, created_at) VALUES (?, ?, ?) "
        "ON CONFLICT (user_id, url) DO UPDATE SET created_at = excluded.created_at RETURNING id");
    insert.bind(1, user).bind(2, url).bind(3, now);
    insert.step();
    saved.id = insert.int64(0);
  }
  tx.commit();
  return saved;
}

std::optional<SavedEmoticon> EmoticonStore::find(std::int64_t user, std::int64_t id) {
  auto db = shared_.connection();
  auto stmt = db.prepare("SELECT id, url FROM user_emoticons WHERE id = ? AND user_id = ?");
  stmt.bind(1, id).bind(2, user);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return SavedEmoticon{stmt.int64(0), stmt.text(1)};
}

bool EmoticonStore::remove(std::int64_t user, std::int64_t id) {
  auto db = shared_.connection();
  auto stmt = db.prepare("DELETE FROM user_emoticons WHERE id = ? AND user_id = ? RETURNING id");
  stmt.bind(1, id).bind(2, user);
  // A row comes back only when the id exists and belongs to the user; run() then finishes the
  // statement.
  bool removed = stmt.step();
  stmt.run();
  return removed;
}

bool EmoticonStore::picture_visible(std::int64_t viewer, const std::string& url) {
  // As the address appears inside the stored JSON text.
  auto quoted = nlohmann::json(url).dump();
  // Dumping the address as JSON escapes it the way the stored bodies hold it. Stripping the
  // surrounding quotes leaves the bare escaped text, which is wrapped in % for a contains match.
  auto pattern = "%" + quoted.substr(1, quoted.size() - 2) + "%";
  auto db = shared_.connection();
  // LIKE only narrows the rows down (the address may hold '%' or '_'); the parsed body
  // decides.
  auto stmt = db.prepare(std::string("SELECT m.msg_type, m.extra FROM messages m "
                                     "WHERE m.msg_type IN (?, ?) AND m.is_revoked = 0 "
                                     "AND m.extra LIKE ? AND ") +
                         kSeenByViewer);
  // kSeenByViewer takes four parameters, each of them the viewer.
  stmt.bind(1, std::int64_t{kImage})
      .bind(2, std::int64_t{kMixed})
      .bind(3, pattern)
      .bind(4, viewer)
      .bind(5, viewer)
      .bind(6, viewer)
      .bind(7, viewer);
  // Stops at the first candidate whose parsed body really shows the address.
  while (stmt.step()) {
    if (shows_picture(static_cast<int>(stmt.int64(0)), stmt.text(1), url)) {
      return true;
    }
  }
  return false;
}

}  // namespace quoril
