#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/shared_db.hpp"

namespace quoril {

// One row of a user's session list, with the peer's or group's name and picture.
struct SessionRecord {
  int talk_mode = 1;
  std::int64_t to_from_id = 0;
  std::string name;
  std::string remark;  // the user's remark for a private peer
  std::string avatar;
  int is_top = 2;
  int is_disturb = 2;
  int is_robot = 2;
  std::int64_t unread_num = 0;
  std::string msg_text;
  std::int64_t updated_at = 0;
};

struct SessionKey {
  std::int64_t user_id = 0;
  int talk_mode = 1;
  std::int64_t to_from_id = 0;
};

enum class PinOutcome { Done, NotListed, LimitReached };

// Each user's conversations: order, pins, do-not-disturb and unread counts. Messages move
// sessions (append_message); these are the user's own changes.
class SessionStore {
 public:
  explicit SessionStore(SharedDb& shared) : shared_(shared) {}

  // Listed sessions, most recent activity first.
  std::vector<SessionRecord> list(std::int64_t user_id);
  // The listed session, created (or brought back after removal) when needed.
  SessionRecord open(const SessionKey& key, std::int64_t now);
  // False when the session is not listed.
  bool remove(const SessionKey& key);
  PinOutcome set_top(const SessionKey& key, bool on, int max_pinned);
  bool set_disturb(const SessionKey& key, bool on);
  bool clear_unread(const SessionKey& key);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
