#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/messages.hpp"
#include "store/send_rights.hpp"
#include "store/shared_db.hpp"

namespace quoril {

enum VoteMode : int { kSingleChoice = 1, kMultipleChoice = 2 };
// As the vote dialog names them: 1 public, 2 anonymous.
enum VoteVisibility : int { kPublicVote = 1, kAnonymousVote = 2 };

struct NewVote {
  std::int64_t group_id = 0;
  std::int64_t user_id = 0;
  std::string title;
  int mode = kSingleChoice;
  int visibility = kPublicVote;
  std::vector<std::string> options;  // keyed A, B, C... in this order
  std::int64_t now = 0;
};

// A refusal, or the vote message written into the group and who receives it live.
struct VoteCreation {
  std::optional<SendRefusal> refusal;
  std::optional<StoredMessage> message;
  std::vector<std::int64_t> audience;
};

struct VoteOption {
  std::string key;
  std::string value;
  std::int64_t num = 0;
};

// One voter's choice. The voter is named only in a public vote.
struct VoteAnswer {
  std::int64_t user_id = 0;
  std::string nickname;
  std::vector<std::string> options;
};

struct VoteDetail {
  std::int64_t vote_id = 0;
  std::string title;
  int mode = kSingleChoice;
  int visibility = kPublicVote;
  std::vector<VoteOption> options;
  std::int64_t answer_num = 0;  // members when the vote was created
  std::vector<VoteAnswer> answers;
  bool is_submit = false;  // the viewer has voted
};

enum class VoteRefusal {
  NoSuchVote,
  NotMember,     // the user is not in the vote's group
  Dismissed,     // the group was dismissed: the vote is closed
  AlreadyVoted,  // one vote per member
  BadChoice,     // no option, an unknown or repeated key, or several in a single-choice vote
};

template <typename T>
struct VoteResult {
  std::optional<VoteRefusal> refusal;
  T value{};
};

// Votes inside groups: only members create, see and cast them, each member once.
class GroupVoteStore {
 public:
  explicit GroupVoteStore(SharedDb& shared) : shared_(shared) {}

  // The vote and its vote message, in one step, when the creator may speak in the group.
  VoteCreation create(const NewVote& vote);
  VoteResult<VoteDetail> detail(std::int64_t vote_id, std::int64_t viewer);
  // `keys` as chosen; stored in option order.
  std::optional<VoteRefusal> submit(std::int64_t vote_id, std::int64_t voter,
                                    const std::vector<std::string>& keys, std::int64_t now);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
