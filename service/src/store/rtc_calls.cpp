/*
 * Keeps one rtc_calls row per media room and records how each call ended. create inserts at most
 * once per room name, and find reads the row back into an RtcCall. finish closes a call only while
 * its result is still empty, and writes the optional conversation line in the same transaction, so
 * the line exists exactly when the close was recorded.
 */
#include "store/rtc_calls.hpp"

namespace quoril {

bool RtcCallStore::create(const RtcCall& call) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "INSERT INTO rtc_calls (room_name, talk_mode, caller_id, to_from_id, media, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (room_name) DO NOTHING RETURNING 1");
  stmt.bind(1, call.room_name)
      .bind(2, std::int64_t{call.talk_mode})
      .bind(3, call.caller_id)
      .bind(4, call.to_from_id)
      .bind(5, call.media)
      .bind(6, call.created_at);
  // RETURNING 1 yields a row only when the insert took place; a room-name conflict hits DO NOTHING
  // and yields none, so step alone tells the outcome.
  bool created = stmt.step();
  stmt.run();
  return created;
}

std::optional<RtcCall> RtcCallStore::find(const std::string& room_name) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "SELECT talk_mode, caller_id, to_from_id, media, result, duration_sec, created_at "
      "FROM rtc_calls WHERE room_name = ?");
  stmt.bind(1, room_name);
  if (!stmt.step()) {
    return std::nullopt;
  }
  // The fields follow the SELECT's column order, with room_name taken from the argument.
  return RtcCall{room_name,     static_cast<int>(stmt.int64(0)),
                 stmt.int64(1), stmt.int64(2),
                 stmt.text(3),  stmt.text(4),
                 stmt.int64(5), stmt.int64(6)};
}

CallFinish RtcCallStore::finish(const std::string& room_name, const std::string& result,
                                std::int64_t duration_sec, std::int64_t reported_by,
                                const std::optional<NewMessage>& line, std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  auto update = db.prepare(
      "UPDATE rtc_calls SET result = ?, duration_sec = ?, reported_by = ?, ended_at = ? "
      "WHERE room_name = ? AND result = '' RETURNING 1");
  update.bind(1, result).bind(2, duration_sec).bind(3, reported_by).bind(4, now).bind(5, room_name);
  bool recorded = update.step();
  update.run();
  // The update changed nothing here, so returning without commit leaves no write behind.
  if (!recorded) {
    return {};
  }
  CallFinish finish{true, std::nullopt};
  if (line) {
    // append_message runs on the same connection inside tx, so the result and the line commit
    // together or not at all.
    finish.line = append_message(db, *line);
  }
  tx.commit();
  return finish;
}

}  // namespace quoril
