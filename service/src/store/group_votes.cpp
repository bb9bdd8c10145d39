/*
 * Carries out GroupVoteStore: votes posted into a group, with options labelled by letter and one
 * answer per member. create stores the vote and its options, then posts a kVote message pointing
 * at it. detail rebuilds the counts from the stored answers for one viewer. submit records a
 * voter's single answer. Answers are stored as comma-joined option keys in option order, and
 * split_keys reads them back.
 */
#include "store/group_votes.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "store/group_rules.hpp"
#include "store/message_kinds.hpp"

namespace quoril {
namespace {

// Keys are single letters by position, starting at 'A': the first option is "A", the third "C".
std::string option_key(std::size_t position) {
  return std::string(1, static_cast<char>('A' + position));
}

// "A,C" splits into {"A", "C"}; an empty string yields no keys.
std::vector<std::string> split_keys(const std::string& joined) {
  std::vector<std::string> keys;
  std::istringstream in(joined);
  std::string key;
  while (std::getline(in, key, ',')) {
    keys.push_back(key);
  }
  return keys;
}

std::vector<VoteOption> options_of(Database& db, std::int64_t vote_id) {
  // Ordered by key, which for single letters is creation order; each count starts at 0 and is
  // filled in by detail.
  auto stmt = db.prepare(
      "SELECT option_key, option_value FROM group_vote_options WHERE vote_id = ? "
      "ORDER BY option_key");
  stmt.bind(1, vote_id);
  std::vector<VoteOption> options;
  while (stmt.step()) {
    options.push_back(VoteOption{stmt.text(0), stmt.text(1), 0});
  }
  return options;
}

struct VoteRow {
  std::int64_t group_id = 0;
  VoteDetail detail;
};

// Reads only the vote's own fields; options and answers are loaded separately, and nullopt means
// no such vote.
std::optional<VoteRow> vote_row(Database& db, std::int64_t vote_id) {
  auto stmt = db.prepare(
      "SELECT group_id, title, answer_mode, is_anonymous, answer_num FROM group_votes "
      "WHERE id = ?");
  stmt.bind(1, vote_id);
  if (!stmt.step()) {
    return std::nullopt;
  }
  VoteRow row;
  row.group_id = stmt.int64(0);
  row.detail.vote_id = vote_id;
  row.detail.title = stmt.text(1);
  row.detail.mode = static_cast<int>(stmt.int64(2));
  row.detail.visibility = static_cast<int>(stmt.int64(3));
  // answer_num is the member count recorded when the vote was created.
  row.detail.answer_num = stmt.int64(4);
  return row;
}

// The chosen keys in option order, or nothing when the choice is not a valid one.
std::optional<std::string> joined_choice(const std::vector<VoteOption>& options, int mode,
                                         const std::vector<std::string>& keys) {
  // A repeated key shrinks the set and is refused, and a single-choice vote needs exactly one key;
  // unknown keys are caught by the matched count below.
  std::set<std::string> chosen(keys.begin(), keys.end());
  if (chosen.empty() || chosen.size() != keys.size() ||
      (mode == kSingleChoice && chosen.size() != 1)) {
    return std::nullopt;
  }
  std::string joined;
  std::size_t matched = 0;
  // Walking the options rather than the keys puts the result in option order: keys {"C", "A"} on
  // options A, B, C give "A,C".
  for (const auto& option : options) {
    if (chosen.count(option.key)) {
      joined += (joined.empty() ? "" : ",") + option.key;
      ++matched;
    }
  }
  // A key not among the options leaves matched short: {"A", "Z"} matches 1 of 2 and is refused.
  if (matched != chosen.size()) {
    return std::nullopt;
  }
  return joined;
}

}  // namespace

VoteCreation GroupVoteStore::create(const NewVote& vote) {
  auto db = shared_.connection();
  Transaction tx(db);
  // A refusal from send_refusal is returned before anything is written, with no message and no
  // audience.
  if (auto refusal = send_refusal(db, 2, vote.user_id, vote.group_id)) {
    return {refusal, std::nullopt, {}};
  }
  std::int64_t vote_id = 0;
  {
    auto insert = db.prepare(
        "INSERT INTO group_votes (group_id, user_id, title, answer_mode, is_anonymous, "
        "answer_num, created_at) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id");
    // answer_num binds the group's member count at this moment, read inside the transaction.
    insert.bind(1, vote.group_id)
        .bind(2, vote.user_id)
        .bind(3, vote.title)
        .bind(4, std::int64_t{vote.mode})
        .bind(5, std::int64_t{vote.visibility})
        .bind(6, static_cast<std::int64_t>(member_count(db, vote.group_id)))
        .bind(7, vote.now);
    insert.step();
    vote_id = insert.int64(0);
    insert.run();
  }
  // Options are keyed by position, so their order in `vote.options` fixes their letters.
  for (std::size_t i = 0; i < vote.options.size(); ++i) {
    db.prepare(
          "INSERT INTO group_vote_options (vote_id, option_key, option_value) VALUES (?, ?, ?)")
        .bind(1, vote_id)
        .bind(2, option_key(i))
        .bind(3, vote.options[i])
        .run();
  }
  // The message stores only vote_id; the title, options and answers stay in the vote tables.
  auto message =
      append_message(db, NewMessage(2, vote.user_id, vote.group_id, kVote,
                                    nlohmann::json{{"vote_id", vote_id}}.dump(), vote.now));
  // The audience is read in the same transaction, after the message is stored.
  auto audience = member_ids(db, vote.group_id);
  tx.commit();
  return {std::nullopt, std::move(message), std::move(audience)};
}

VoteResult<VoteDetail> GroupVoteStore::detail(std::int64_t vote_id, std::int64_t viewer) {
  auto db = shared_.connection();
  auto row = vote_row(db, vote_id);
  if (!row) {
    return {VoteRefusal::NoSuchVote};
  }
  // A dismissed group's members still read its votes, as they read its history.
  if (!role_of(db, row->group_id, viewer)) {
    return {VoteRefusal::NotMember};
  }
  auto& detail = row->detail;
  detail.options = options_of(db, vote_id);
  // Anonymous answers are ordered by their chosen keys; the others come in order of answering,
  // with user_id breaking ties.
  bool anonymous = detail.visibility == kAnonymousVote;
  // Anonymous answers are listed by what was chosen, so not even their order hints at who.
  auto stmt =
      db.prepare(std::string("SELECT a.user_id, u.nickname, a.options FROM group_vote_answers a "
                             "JOIN users u ON u.id = a.user_id WHERE a.vote_id = ? ORDER BY ") +
                 (anonymous ? "a.options" : "a.created_at, a.user_id"));
  stmt.bind(1, vote_id);
  while (stmt.step()) {
    VoteAnswer answer{stmt.int64(0), stmt.text(1), split_keys(stmt.text(2))};
    // is_submit is found while scanning, before anonymous rows lose their user_id.
    detail.is_submit = detail.is_submit || answer.user_id == viewer;
    for (auto& option : detail.options) {
      // Each option counts the answers that include its key: answers "A,C" and "C" give A 1, B 0,
      // C 2.
      option.num += std::count(answer.options.begin(), answer.options.end(), option.key);
    }
    if (anonymous) {
      // Anonymity is applied only after counting and the is_submit check.
      answer.user_id = 0;
      answer.nickname.clear();
    }
    detail.answers.push_back(std::move(answer));
  }
  return {std::nullopt, std::move(detail)};
}

std::optional<VoteRefusal> GroupVoteStore::submit(std::int64_t vote_id, std::int64_t voter,
                                                  const std::vector<std::string>& keys,
                                                  std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  auto row = vote_row(db, vote_id);
  if (!row) {
    return VoteRefusal::NoSuchVote;
  }
  // Dismissed groups get Dismissed; every other refusal from check_actor, NoSuchGroup included, is
  // reported as NotMember.
  if (auto check = check_actor(db, row->group_id, voter, GroupNeed::Member); check.refusal) {
    return *check.refusal == GroupRefusal::Dismissed ? VoteRefusal::Dismissed
                                                     : VoteRefusal::NotMember;
  }
  // Keys are checked against the stored options and the vote's mode.
  auto choice = joined_choice(options_of(db, vote_id), row->detail.mode, keys);
  if (!choice) {
    return VoteRefusal::BadChoice;
  }
  auto insert = db.prepare(
      "INSERT INTO group_vote_answers (vote_id, user_id, options, created_at) "
      "VALUES (?, ?, ?, ?) ON CONFLICT (vote_id, user_id) DO NOTHING RETURNING vote_id");
  insert.bind(1, vote_id).bind(2, voter).bind(3, *choice).bind(4, now);
  // ON CONFLICT DO NOTHING returns no row for a second answer by the same voter, so a false step
  // means he answered before; an answer cannot be changed.
  if (!insert.step()) {
    return VoteRefusal::AlreadyVoted;
  }
  insert.run();
  tx.commit();
  return std::nullopt;
}

}  // namespace quoril
