#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/send_rights.hpp"
#include "store/shared_db.hpp"

namespace quoril {

// Where a conversation's messages are stored: a private conversation under its two user ids
// in ascending order, a group under (group id, 0). Both sides of a private conversation
// therefore name the same rows.
struct ConversationRef {
  int talk_mode = 0;
  std::int64_t low_id = 0;
  std::int64_t high_id = 0;

  // `to_from_id` as the user `uid` names the conversation: the peer, or the group.
  static ConversationRef of(int talk_mode, std::int64_t uid, std::int64_t to_from_id);
};

struct NewMessage {
  NewMessage(int talk_mode, std::int64_t from_id, std::int64_t to_from_id, int msg_type,
             std::string extra, std::int64_t created_at)
      : talk_mode(talk_mode),
        from_id(from_id),
        to_from_id(to_from_id),
        msg_type(msg_type),
        extra(std::move(extra)),
        created_at(created_at) {}

  int talk_mode = 1;
  std::int64_t from_id = 0;     // 0 for lines of the system (group events)
  std::int64_t to_from_id = 0;  // receiving user, or the group
  int msg_type = 1;
  std::string extra = "{}";  // JSON text
  std::string quote = "{}";  // JSON text
  std::string msg_id;        // empty: a fresh one is made
  std::int64_t created_at = 0;
};

// What a revoked message shows where it is quoted.
inline constexpr const char* kRevokedText = "此消息已被撤回";

struct StoredMessage {
  std::int64_t sequence = 0;
  std::string msg_id;
  int msg_type = 0;
  std::int64_t from_id = 0;
  std::string nickname;
  std::string avatar;
  std::int64_t created_at = 0;
  bool is_revoked = false;
  std::string extra;  // "{}" once revoked: the content is gone for everyone
  std::string quote;
};

// Stores the message and, in the same transaction, brings every member's session to it: the
// summary and time, the unread count of everyone but the sender (whose own count drops to 0),
// and removed sessions come back. Runs inside the caller's transaction; nothing when the
// msg_id is already taken in that conversation.
std::optional<StoredMessage> append_message(Database& db, const NewMessage& message);

enum class SendStatus {
  Stored,    // a new message
  Repeated,  // the sender's msg_id was stored already: `message` is that earlier copy
  Refused,   // see `refusal`
  IdTaken,   // someone else's message in this conversation has that msg_id
};

struct SendOutcome {
  SendStatus status = SendStatus::Stored;
  std::optional<StoredMessage> message;
  SendRefusal refusal = SendRefusal::NotMember;
};

// Messages of all conversations.
class MessageStore {
 public:
  explicit MessageStore(SharedDb& shared) : shared_(shared) {}

  std::optional<StoredMessage> append(const NewMessage& message);

  // A user's message. A retry of one already stored answers with the stored copy, whatever
  // changed since (it was accepted then); otherwise the sender's rights are checked and the
  // message appended in the same transaction.
  SendOutcome send(const NewMessage& message);
  // Why `from` may not send into the conversation now, if he may not.
  std::optional<SendRefusal> refusal(int talk_mode, std::int64_t from, std::int64_t to_from_id);

  // Newest first, older than `before` (a sequence; 0 = from the newest), without the ones
  // `viewer` deleted for himself.
  std::vector<StoredMessage> page(std::int64_t viewer, const ConversationRef& conversation,
                                  std::int64_t before, int limit);

  // Oldest first from just after `after` (a sequence), the `limit` messages nearest it,
  // returned newest first; without the ones `viewer` deleted for himself.
  std::vector<StoredMessage> page_newer(std::int64_t viewer, const ConversationRef& conversation,
                                        std::int64_t after, int limit);

  std::optional<StoredMessage> find(const ConversationRef& conversation, const std::string& msg_id);
  // As find, but only a message `viewer` has not deleted for himself.
  std::optional<StoredMessage> find_visible(std::int64_t viewer,
                                            const ConversationRef& conversation,
                                            const std::string& msg_id);

  // Marks the message revoked; when it is the conversation's latest, the members' sessions
  // show `remark` in its place.
  void revoke(const ConversationRef& conversation, std::int64_t sequence,
              const std::string& remark);

  // Hides the messages from `user` only. False, and nothing changed, when any id is not a
  // message of this conversation.
  bool delete_for(std::int64_t user, const ConversationRef& conversation,
                  const std::vector<std::string>& msg_ids);

  // Who receives the conversation's events: both users, or the group's current members.
  std::vector<std::int64_t> audience(const ConversationRef& conversation);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
