#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/messages.hpp"
#include "store/send_rights.hpp"
#include "store/shared_db.hpp"

namespace quoril {

// One message a forward makes in a target conversation; a merged forward (or a copy of one)
// also names the messages it carries, by sequence.
struct ForwardCopy {
  NewMessage message;
  std::vector<std::int64_t> items;
};

struct ForwardOutcome {
  std::optional<SendRefusal> refusal;  // set: nothing was stored
  std::vector<StoredMessage> stored;   // in the order of the copies
};

// Forwarding: reading the messages to forward, storing the copies, and letting the readers of
// a merged forward open the messages it carries, which live in a conversation they may not
// belong to.
class ForwardStore {
 public:
  explicit ForwardStore(SharedDb& shared) : shared_(shared) {}

  // The conversation's messages with these ids, in the order of the ids, as `viewer` reads
  // them; nothing when any is missing or one he deleted for himself.
  std::optional<std::vector<StoredMessage>> readable(std::int64_t viewer,
                                                     const ConversationRef& conversation,
                                                     const std::vector<std::string>& msg_ids);

  // The sequences a merged forward carries, in order.
  std::vector<std::int64_t> items_of(std::int64_t forward_sequence);

  // Stores every copy in one transaction, each target's right to receive from the sender
  // checked inside it: one refusal and nothing is stored.
  ForwardOutcome store(const std::vector<ForwardCopy>& copies);

  // The messages of kind `talk_mode` conversations with these ids that `viewer` may open: in
  // a conversation he reads himself, or carried by a merged forward that sits in one (and
  // that he did not delete there). In the order of the ids; ids he may not open are left out.
  std::vector<StoredMessage> carried(std::int64_t viewer, int talk_mode,
                                     const std::vector<std::string>& msg_ids);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
