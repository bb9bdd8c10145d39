#pragma once

#include <string_view>

namespace quoril {

// What in a sentence marks something somebody has to do or answer.
struct ActionCues {
  bool request = false;   // 请, 麻烦, 需要, 记得, please, need to...
  bool deadline = false;  // 之前, 截止, 前完成, deadline, due...
  bool date = false;      // 明天, 下周三, 5月20日, 15:30, 2024-05-20, tomorrow...
  bool mention = false;   // @somebody
  bool question = false;  // ends with ? or ？

  // A to-do or a follow-up: a request, a deadline, an open question, or a date put to
  // somebody by name.
  bool action_item() const { return request || deadline || question || (date && mention); }
};

ActionCues action_cues(std::string_view sentence);

}  // namespace quoril
