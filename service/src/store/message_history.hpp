#pragma once

#include <cstdint>
#include <vector>

#include "store/messages.hpp"
#include "store/shared_db.hpp"

namespace quoril {

// One page of the history dialog: messages of one kind (0: every kind), newest first, older
// than `before` (a sequence; 0: from the newest) and sent before `until` (Unix seconds; 0: no
// bound), so the dialog can start at a chosen day.
struct HistoryQuery {
  int msg_type = 0;
  std::int64_t before = 0;
  std::int64_t until = 0;
  int limit = 30;
};

// Searching a conversation's history by kind and date, apart from the open page's paging.
class MessageHistoryStore {
 public:
  explicit MessageHistoryStore(SharedDb& shared) : shared_(shared) {}

  // Leaves out what `viewer` deleted for himself and, under a kind, revoked messages (they
  // no longer show anything of that kind).
  std::vector<StoredMessage> page(std::int64_t viewer, const ConversationRef& conversation,
                                  const HistoryQuery& query);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
