#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/messages.hpp"
#include "store/shared_db.hpp"

namespace quoril {

// A friend application as its addressee sees it.
struct ContactApply {
  std::int64_t id = 0;
  std::int64_t user_id = 0;  // the applicant
  std::string nickname;
  std::string avatar;
  std::string remark;  // the applicant's message
  std::int64_t created_at = 0;
};

enum class ApplyOutcome {
  Done,
  NoSuchUser,
  AlreadyFriends,
  Pending,   // the applicant asked already and has no answer yet
  NotFound,  // no such application
  NotYours,  // addressed to someone else
  Handled,   // accepted or declined before
};

struct ApplyDecision {
  ApplyOutcome outcome = ApplyOutcome::Done;
  std::int64_t applicant = 0;
  std::optional<StoredMessage> line;  // the private conversation's first line, once accepted
};

// Friend applications: asked, listed, accepted or declined.
class ContactApplyStore {
 public:
  explicit ContactApplyStore(SharedDb& shared) : shared_(shared) {}

  ApplyOutcome create(std::int64_t from, std::int64_t to, const std::string& remark,
                      std::int64_t now);
  // The applications waiting for the user's answer, newest first; listing them marks them
  // seen (the unread count drops to 0).
  std::vector<ContactApply> pending_for(std::int64_t user_id);
  // Makes them friends, answers any application between the two either way, and opens the
  // private conversation for both with a first line. `remark` (may be empty) is the
  // addressee's remark for the new friend.
  ApplyDecision accept(std::int64_t apply_id, std::int64_t by, const std::string& remark,
                       std::int64_t now);
  ApplyDecision decline(std::int64_t apply_id, std::int64_t by, const std::string& reply);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
