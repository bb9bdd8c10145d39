#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "search/matching.hpp"
#include "store/messages.hpp"
#include "store/shared_db.hpp"

namespace quoril {

// What narrows a search besides its keyword.
struct SearchFilter {
  std::optional<ConversationRef> conversation;
  std::int64_t from_id = 0;  // 0: anyone
  int msg_type = 0;          // 0: every kind
  std::int64_t since = 0;    // sent at or after (Unix seconds; 0: no bound)
  std::int64_t until = 0;    // sent before (0: no bound)
};

struct SearchRequest {
  std::string keyword;
  SearchFilter filter;
  std::int64_t before = 0;  // a sequence; 0: from the newest
  int limit = 20;
};

// A message found, with its conversation as the viewer names and shows it.
struct FoundMessage {
  int talk_mode = 1;
  std::int64_t to_from_id = 0;
  std::string name;  // the viewer's remark for the peer, else his nickname; the group's name
  std::string avatar;
  StoredMessage record;
  std::string text;  // the plain text `hits` point into
  std::vector<search::Hit> hits;
};

struct SearchPage {
  std::vector<FoundMessage> items;  // newest first
  std::int64_t cursor = 0;          // the oldest returned; unchanged when none
};

// Searching the messages a user can read: the index proposes, search/matching decides, so
// both engines answer alike. A page shorter than `limit` is the last.
class MessageSearchStore {
 public:
  explicit MessageSearchStore(SharedDb& shared) : shared_(shared) {}

  SearchPage search(std::int64_t viewer, const SearchRequest& request);

  // One batch of the messages stored before the index existed; false once none are left.
  bool index_earlier(int batch);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
