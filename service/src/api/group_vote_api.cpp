/*
 * Registers three signed-in routes for group votes. Create checks the group id, mode, visibility,
 * title and option texts, hands the NewVote to the vote store, and posts any vote message the
 * store returns to the audience it names. Detail turns the store's vote into JSON and drops voter
 * identities from anonymous votes. Submit checks the shape of the chosen keys and leaves judging
 * them to the store. Store refusals in detail and submit become ApiErrors through refuse; create
 * uses refusal_text instead and always answers 403.
 */
#include "api/group_vote_api.hpp"

#include "api/send_api.hpp"
#include "api_error.hpp"
#include "http/bounded_text.hpp"
#include "http/number_fields.hpp"
#include "talk/message_delivery.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxTitle = 50;
constexpr std::size_t kMaxOptionText = 50;
constexpr std::size_t kMinOptions = 2;
constexpr std::size_t kMaxOptions = 6;

// Each array item is wrapped in a one-field object so the same bounded-text check used for named
// body fields applies to it, with 投票选项 as the label; one bad item fails the whole request.
std::vector<std::string> option_texts(const json& body) {
  auto it = body.find("options");
  // The count is checked before any item is read, so 1 or 7 options fail here with the same
  // message.
  if (it == body.end() || !it->is_array() || it->size() < kMinOptions || it->size() > kMaxOptions) {
    throw ApiError(400, "投票选项需要 2 到 6 项");
  }
  std::vector<std::string> texts;
  for (const auto& item : *it) {
    texts.push_back(require_bounded(json{{"option", item}}, "option", "投票选项", kMaxOptionText,
                                    Blank::Refused));
  }
  return texts;
}

// Every listed refusal throws. BadChoice, and any value not listed, falls through to the final
// 400, which is why the function can be marked noreturn.
[[noreturn]] void refuse(VoteRefusal refusal) {
  switch (refusal) {
    case VoteRefusal::NoSuchVote:
      throw ApiError(404, "投票不存在");
    case VoteRefusal::NotMember:
      throw ApiError(403, "你不是该群成员");
    case VoteRefusal::Dismissed:
      throw ApiError(400, "此群聊已解散");
    case VoteRefusal::AlreadyVoted:
      throw ApiError(400, "你已参与过该投票");
    case VoteRefusal::BadChoice:
      break;
  }
  throw ApiError(400, "投票选项无效");
}

json create(const GroupVoteServices& services, const ApiCall& call) {
  NewVote vote;
  vote.group_id = require_id(call.body, "group_id");
  vote.user_id = call.uid;
  // Both ways must be chosen: a vote that is neither single nor multiple choice, or neither
  // public nor anonymous, could not be shown or cast.
  vote.mode = static_cast<int>(require_int(call.body, "mode", kSingleChoice, kMultipleChoice));
  vote.visibility =
      static_cast<int>(require_int(call.body, "is_anonymous", kPublicVote, kAnonymousVote));
  vote.title = require_bounded(call.body, "title", "投票主题", kMaxTitle, Blank::Refused);
  vote.options = option_texts(call.body);
  vote.now = call.now;
  // Unlike detail and submit, a refusal from creation is always reported as 403, using the store's
  // own text for it.
  auto created = services.votes.create(vote);
  if (created.refusal) {
    throw ApiError(403, refusal_text(*created.refusal));
  }
  // The store decides whether a message exists; with none, the vote is created but nothing is
  // pushed to the group.
  if (created.message) {
    deliver_group_message(services.hub, created.audience, vote.group_id, *created.message);
  }
  return json::object();
}

json detail(const GroupVoteServices& services, const ApiCall& call) {
  auto result = services.votes.detail(require_id(call.body, "vote_id"), call.uid);
  if (result.refusal) {
    refuse(*result.refusal);
  }
  const auto& vote = result.value;
  auto options = json::array();
  for (const auto& o : vote.options) {
    options.push_back({{"key", o.key}, {"value", o.value}, {"num", o.num}});
  }
  auto answers = json::array();
  for (const auto& a : vote.answers) {
    json answer{{"options", a.options}};
    // Only identity is withheld: an anonymous vote still lists each answer's chosen options. Any
    // visibility other than kAnonymousVote shows names.
    if (vote.visibility != kAnonymousVote) {
      answer["user_id"] = a.user_id;
      answer["nickname"] = a.nickname;
    }
    answers.push_back(std::move(answer));
  }
  // answered_num is counted from the answers returned here, while answer_num comes from the store
  // as it stands.
  return {{"vote_id", vote.vote_id},
          {"title", vote.title},
          {"answer_mode", vote.mode},
          {"is_anonymous", vote.visibility},
          {"answer_options", std::move(options)},
          {"answer_num", vote.answer_num},
          {"answered_num", vote.answers.size()},
          {"answered_users", std::move(answers)},
          {"is_submit", vote.is_submit}};
}

json submit(const GroupVoteServices& services, const ApiCall& call) {
  auto vote_id = require_id(call.body, "vote_id");
  auto it = call.body.find("options");
  // A ballot needs 1 to 6 keys, against 2 to 6 options at creation; whether the keys fit this vote
  // is judged by services.votes.submit.
  if (it == call.body.end() || !it->is_array() || it->empty() || it->size() > kMaxOptions) {
    throw ApiError(400, "请选择投票选项");
  }
  std::vector<std::string> keys;
  for (const auto& key : *it) {
    // One non-string key, for example [1, 2], rejects the whole ballot before the store is asked.
    if (!key.is_string()) {
      throw ApiError(400, "投票选项无效");
    }
    keys.push_back(key.get<std::string>());
  }
  if (auto refusal = services.votes.submit(vote_id, call.uid, keys, call.now)) {
    refuse(*refusal);
  }
  return json::object();
}

}  // namespace

// Each lambda copies services, which holds references, so the store and hub must outlive the
// router.
void register_group_vote_api(Router& router, const GroupVoteServices& services) {
  router.add("/api/v1/group-vote/create", Access::SignedIn,
             [services](const ApiCall& call) { return create(services, call); });
  router.add("/api/v1/group-vote/detail", Access::SignedIn,
             [services](const ApiCall& call) { return detail(services, call); });
  router.add("/api/v1/group-vote/submit", Access::SignedIn,
             [services](const ApiCall& call) { return submit(services, call); });
}

}  // namespace quoril
