#pragma once

#include <cstdint>
#include <string>

#include "store/group_rules.hpp"
#include "store/shared_db.hpp"

namespace quoril {

struct GroupInfo {
  std::string name;
  std::string avatar;
  std::string profile;
};

// What owner and administrators change about a group: its information, notice, visibility
// and who may speak. Rights are checked in the same transaction as the change; muting writes
// its line into the group only when the state really changes.
class GroupSettingsStore {
 public:
  explicit GroupSettingsStore(SharedDb& shared) : shared_(shared) {}

  GroupChange set_info(std::int64_t group_id, std::int64_t actor, const GroupInfo& info);
  // A non-empty notice is also posted into the group as a group notice message.
  GroupChange edit_notice(std::int64_t group_id, std::int64_t actor, const std::string& content,
                          std::int64_t now);
  GroupChange set_overt(std::int64_t group_id, std::int64_t actor, bool on);
  GroupChange set_mute_all(std::int64_t group_id, std::int64_t actor, bool on, std::int64_t now);
  GroupChange set_member_mute(std::int64_t group_id, std::int64_t actor, std::int64_t target,
                              bool on, std::int64_t now);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
