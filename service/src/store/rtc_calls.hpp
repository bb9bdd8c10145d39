#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/messages.hpp"
#include "store/shared_db.hpp"

namespace quoril {

// One call placed through the service: the media room it uses, the conversation it belongs
// to and, once someone reported how it ended, its result.
struct RtcCall {
  std::string room_name;
  int talk_mode = 1;            // 1 private, 2 group
  std::int64_t caller_id = 0;   // who placed it
  std::int64_t to_from_id = 0;  // the callee, or the group, as the caller names it
  std::string media;            // "audio" or "video"
  std::string result;           // empty while nobody reported it
  std::int64_t duration_sec = 0;
  std::int64_t created_at = 0;
};

struct CallFinish {
  bool recorded = false;  // false: an earlier report had already closed the call
  std::optional<StoredMessage> line;
};

// Calls and their records.
class RtcCallStore {
 public:
  explicit RtcCallStore(SharedDb& shared) : shared_(shared) {}

  // False when a call already holds that room name.
  bool create(const RtcCall& call);
  std::optional<RtcCall> find(const std::string& room_name);
  // Records the first report of the call and, in the same transaction, writes `line` (when
  // given) into its conversation; later reports change nothing, so the line is written once
  // whoever reports and however often.
  CallFinish finish(const std::string& room_name, const std::string& result,
                    std::int64_t duration_sec, std::int64_t reported_by,
                    const std::optional<NewMessage>& line, std::int64_t now);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
