/*
 * Handles friend requests: making them, listing a user's pending ones, and accepting or declining
 * them. A request row has a status of 0 while pending and is answered only by its addressee, a
 * check that answerable makes for both accept and decline. Accepting runs in one transaction: it
 * closes pending requests in both directions, adds a contacts row for each side and appends a
 * system message between them. Declining only marks the one request.
 */
#include "store/contact_applies.hpp"

#include <nlohmann/json.hpp>

#include "store/message_kinds.hpp"

namespace quoril {
namespace {

// The system message text written into the pair's conversation when accept makes them friends.
constexpr const char* kFirstLine = "你们已经成为好友，可以开始聊天了";

// user_id is the one who asked and friend_id the one asked.
struct ApplyRow {
  std::int64_t applicant = 0;
  std::int64_t addressee = 0;
  int status = 0;
};

std::optional<ApplyRow> apply_row(Database& db, std::int64_t apply_id) {
  auto stmt = db.prepare("SELECT user_id, friend_id, status FROM contact_applies WHERE id = ?");
  stmt.bind(1, apply_id);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return ApplyRow{stmt.int64(0), stmt.int64(1), static_cast<int>(stmt.int64(2))};
}

// The application, when `by` may answer it now; else why not.
ApplyOutcome answerable(const std::optional<ApplyRow>& row, std::int64_t by) {
  if (!row) {
    return ApplyOutcome::NotFound;
  }
  if (row->addressee != by) {
    return ApplyOutcome::NotYours;
  }
  return row->status != 0 ? ApplyOutcome::Handled : ApplyOutcome::Done;
}

// True when the query, bound to the two ids, returns any row.
bool exists(Database& db, const char* sql, std::int64_t a, std::int64_t b) {
  auto stmt = db.prepare(sql);
  stmt.bind(1, a).bind(2, b);
  return stmt.step();
}

}  // namespace

// Refuses an unknown target, an existing contact from `from` to `to`, or a request from `from` to
// `to` that is still pending. A pending request the other way does not block, since accept answers
// both.
ApplyOutcome ContactApplyStore::create(std::int64_t from, std::int64_t to,
                                       const std::string& remark, std::int64_t now) {
  auto db = shared_.connection();
  {
    auto user = db.prepare("SELECT 1 FROM users WHERE id = ?");
    user.bind(1, to);
    if (!user.step()) {
      return ApplyOutcome::NoSuchUser;
    }
  }
  if (exists(db, "SELECT 1 FROM contacts WHERE user_id = ? AND friend_id = ?", from, to)) {
    return ApplyOutcome::AlreadyFriends;
  }
  if (exists(db, "SELECT 1 FROM contact_applies WHERE user_id = ? AND friend_id = ? AND status = 0",
             from, to)) {
    return ApplyOutcome::Pending;
  }
  db.prepare(
        "INSERT INTO contact_applies (user_id, friend_id, remark, created_at) VALUES (?, ?, ?, "
        "?)")
      .bind(1, from)
      .bind(2, to)
      .bind(3, remark)
      .bind(4, now)
      .run();
  return ApplyOutcome::Done;
}

// Returns the pending requests addressed to the user, newest first, and then marks all of the
// user's unread requests as read.
std::vector<ContactApply> ContactApplyStore::pending_for(std::int64_t user_id) {
  auto db = shared_.connection();
  std::vector<ContactApply> items;
  {
    auto stmt = db.prepare(
        "SELECT a.id, a.user_id, u.nickname, u.avatar, a.remark, a.created_at "
        "FROM contact_applies a JOIN users u ON u.id = a.user_id "
        "WHERE a.friend_id = ? AND a.status = 0 ORDER BY a.id DESC");
    stmt.bind(1, user_id);
    while (stmt.step()) {
      items.push_back(ContactApply{stmt.int64(0), stmt.int64(1), stmt.text(2), stmt.text(3),
                                   stmt.text(4), stmt.int64(5)});
    }
  }
  // This runs after the rows are read, and it also marks requests that were already answered.
  db.prepare("UPDATE contact_applies SET is_read = 1 WHERE friend_id = ? AND is_read = 0")
      .bind(1, user_id)
      .run();
  return items;
}

ApplyDecision ContactApplyStore::accept(std::int64_t apply_id, std::int64_t by,
                                        const std::string& remark, std::int64_t now) {
  auto db = shared_.connection();
  // The request is read inside the transaction, so the check and the changes below belong to the
  // same transaction.
  Transaction tx(db);
  auto row = apply_row(db, apply_id);
  if (auto outcome = answerable(row, by); outcome != ApplyOutcome::Done) {
    return {outcome, 0, std::nullopt};
  }
  auto applicant = row->applicant;
  // Both may have asked each other; one acceptance answers both.
  db.prepare(
        "UPDATE contact_applies SET status = 1, is_read = 1 WHERE status = 0 AND "
        "((user_id = ? AND friend_id = ?) OR (user_id = ? AND friend_id = ?))")
      .bind(1, applicant)
      .bind(2, by)
      .bind(3, by)
      .bind(4, applicant)
      .run();
  // One contacts row for each direction. Only the accepting user's row takes the remark; the
  // applicant's gets an empty one, and a row that already exists is left as it is.
  for (auto [owner, other] : {std::pair{applicant, by}, std::pair{by, applicant}}) {
    db.prepare(
          "INSERT INTO contacts (user_id, friend_id, remark, created_at) VALUES (?, ?, ?, ?) "
          "ON CONFLICT (user_id, friend_id) DO NOTHING")
        .bind(1, owner)
        .bind(2, other)
        .bind(3, owner == by ? remark : std::string())
        .bind(4, now)
        .run();
  }
  // The system message goes from `by` to the applicant inside the same transaction; it is returned
  // along with the applicant's id.
  auto line = append_message(db, NewMessage(1, by, applicant, kSystem,
                                            nlohmann::json{{"content", kFirstLine}}.dump(), now));
  tx.commit();
  return {ApplyOutcome::Done, applicant, std::move(line)};
}

// Marks only this request as declined, with status 2 and the reply, and runs without a
// transaction; a request the other way stays pending.
ApplyDecision ContactApplyStore::decline(std::int64_t apply_id, std::int64_t by,
                                         const std::string& reply) {
  auto db = shared_.connection();
  auto row = apply_row(db, apply_id);
  if (auto outcome = answerable(row, by); outcome != ApplyOutcome::Done) {
    return {outcome, 0, std::nullopt};
  }
  db.prepare("UPDATE contact_applies SET status = 2, is_read = 1, reply = ? WHERE id = ?")
      .bind(1, reply)
      .bind(2, apply_id)
      .run();
  return {ApplyOutcome::Done, row->applicant, std::nullopt};
}

}  // namespace quoril
