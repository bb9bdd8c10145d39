// The organization directory, public groups and group votes against the real service on the
// seeded demo organization, each also asked by the wrong user.
#include <gtest/gtest.h>

#include "shared_demo.hpp"

namespace quoril::test {
namespace {

using json = nlohmann::json;

// Checks the organization directory, public-group listing and group votes against the running
// service's seeded demo organization, and asks most of these endpoints again as an outsider,
// another member or a former member. Here ok takes a finished reply, fails unless it is 200, and
// returns the parsed body. message_of pulls the error text, and find_by returns the first item
// whose key equals a JSON value, or null. Vote tests share the product group and take each vote's
// id from the newest group message rather than from the create reply. The mute test lifts its mute
// at the end.
json ok(const HttpReply& reply) {
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json();
}

// Returns an empty string when the reply has no message field.
std::string message_of(const HttpReply& reply) {
  return reply.json().value("message", "");
}

// The value is compared as JSON, so a number, string or null can be matched.
json find_by(const json& items, const char* key, const json& value) {
  for (const auto& item : items) {
    if (item[key] == value) {
      return item;
    }
  }
  return nullptr;
}

TEST(Organize, MembersSeeTheTreeAndEveryColleagueOutsidersSeeNothing) {
  auto me = demo_user(1);
  auto departments = ok(api("organize/department-list", me, json::object()))["items"];
  auto people = ok(api("organize/personnel-list", me, json::object()))["items"];
  ASSERT_GE(people.size(), 41u) << "five demo users, 赵磊 and three dozen staff";

  // The first department is the whole organization: id -1, empty ancestors, and a count equal to
  // every listed person.
  auto whole = departments[0];
  EXPECT_EQ(whole["dept_id"], -1);
  EXPECT_EQ(whole["ancestors"], "");
  EXPECT_EQ(whole["count"], people.size());
  // ancestors is the comma-joined chain of ids from the root down. A department directly under the
  // root has "-1", and one below department 7 would have "-1,7".
  auto rnd = find_by(departments, "dept_name", "研发中心");
  auto backend = find_by(departments, "dept_name", "后端组");
  ASSERT_TRUE(rnd.is_object() && backend.is_object());
  EXPECT_EQ(rnd["parent_id"], -1);
  EXPECT_EQ(rnd["ancestors"], "-1");
  EXPECT_EQ(backend["parent_id"], rnd["dept_id"]);
  EXPECT_EQ(backend["ancestors"], "-1," + std::to_string(rnd["dept_id"].get<std::int64_t>()));

  // A department counts the members below it too.
  std::int64_t below = 0;
  // For each person, builds the path "ancestors,dept_id," and tests it against the prefix "-1,<rnd
  // id>,". The trailing comma stops department 7 from matching a person in department 70, whose
  // path starts "-1,70,". A person directly in department 7 has the path "-1,7," and does match.
  for (const auto& person : people) {
    auto path = person["dept_item"]["ancestors"].get<std::string>() + "," +
                std::to_string(person["dept_item"]["dept_id"].get<std::int64_t>()) + ",";
    auto prefix = rnd["ancestors"].get<std::string>() + "," +
                  std::to_string(rnd["dept_id"].get<std::int64_t>()) + ",";
    below += path.rfind(prefix, 0) == 0 ? 1 : 0;
  }
  // The department's count includes people in its sub-departments, so it equals this prefix tally.
  EXPECT_EQ(rnd["count"], below);
  EXPECT_GT(below, 3);

  // Demo user 3's two positions come back ordered by their sort value.
  auto zhang = find_by(people, "user_id", demo_user(3).uid);
  ASSERT_TRUE(zhang.is_object());
  EXPECT_EQ(zhang["nickname"], "张伟");
  EXPECT_EQ(zhang["dept_item"]["dept_id"], backend["dept_id"]);
  EXPECT_EQ(zhang["position_items"],
            json::parse(R"([{"name":"组长","sort":4},{"name":"高级工程师","sort":5}])"));

  // The viewer's own remark for a friend shows; nobody else's does.
  ASSERT_EQ(
      api("contact/edit-remark", me, {{"user_id", demo_user(3).uid}, {"remark", "老张"}}).status,
      200);
  // A remark set by demo user 1 shows only in that user's view of the directory. Demo user 2 sees
  // an empty remark for the same person.
  auto seen = ok(api("organize/personnel-list", me, json::object()))["items"];
  EXPECT_EQ(find_by(seen, "user_id", demo_user(3).uid)["remark"], "老张");
  auto by_other = ok(api("organize/personnel-list", demo_user(2), json::object()))["items"];
  EXPECT_EQ(find_by(by_other, "user_id", demo_user(3).uid)["remark"], "");

  // An outsider sees empty directory lists and is_qiye false. A member sees true.
  auto stranger = outsider(P());
  EXPECT_EQ(ok(api("organize/department-list", stranger, json::object()))["items"], json::array());
  EXPECT_EQ(ok(api("organize/personnel-list", stranger, json::object()))["items"], json::array());
  EXPECT_EQ(ok(api("user/setting", stranger, json::object()))["user_info"]["is_qiye"], false);
  EXPECT_EQ(ok(api("user/setting", me, json::object()))["user_info"]["is_qiye"], true);
}

TEST(Organize, ColleaguesTalkWithoutBeingFriendsOutsidersStillCannot) {
  auto me = demo_user(1);
  auto people = ok(api("organize/personnel-list", me, json::object()))["items"];
  auto friends = ok(api("contact/list", me, json::object()))["items"];
  json colleague;
  // Picks the first colleague who is neither the viewer nor in the viewer's contact list.
  for (const auto& person : people) {
    if (person["user_id"] != me.uid &&
        !find_by(friends, "user_id", person["user_id"]).is_object()) {
      colleague = person;
      break;
    }
  }
  ASSERT_TRUE(colleague.is_object()) << "the seed places staff who are nobody's friends";
  auto colleague_id = colleague["user_id"].get<std::int64_t>();

  // Builds a one-to-one text message (talk_mode 1) addressed to one user.
  auto text = [](std::int64_t to, const std::string& content) {
    return json{
        {"type", "text"}, {"talk_mode", 1}, {"to_from_id", to}, {"body", {{"content", content}}}};
  };
  // Shared membership is enough to open a chat and send a message without being friends.
  ok(api("talk/session-create", me, {{"talk_mode", 1}, {"to_from_id", colleague_id}}));
  ok(api("message/send", me, text(colleague_id, "你好，我是研发中心的李明")));
  EXPECT_EQ(ok(api("contact/online-status", me, {{"user_id", colleague_id}}))["online_status"],
            "N");

  // An outsider sending to the same person is refused with 403 and a not-friends message.
  auto stranger = outsider(P());
  auto opened =
      api("talk/session-create", stranger, {{"talk_mode", 1}, {"to_from_id", colleague_id}});
  EXPECT_EQ(opened.status, 403) << opened.body;
  auto sent = api("message/send", stranger, text(colleague_id, "hello"));
  EXPECT_EQ(sent.status, 403) << sent.body;
  EXPECT_EQ(message_of(sent), "你们还不是好友，暂无权限发送消息");
}

// Demo user 2 is the only invited member, so every new group counts two people.
std::int64_t new_group(const Signed& owner, const std::string& name) {
  auto reply = ok(api("group/create", owner, {{"name", name}, {"user_ids", {demo_user(2).uid}}}));
  return reply["group_id"].get<std::int64_t>();
}

// The group name contains an underscore, so the searches below can test whether it acts as a
// wildcard.
TEST(OvertGroups, OnlyPublicGroupsAreListedAndSearchedLiterally) {
  auto owner = demo_user(4);
  auto stranger = outsider(P());
  auto group = new_group(owner, "开源_读书会");
  auto list = [&](const json& body) { return ok(api("group/overt-list", stranger, body)); };

  // A new group is private and does not appear in the public list, even to a matching search.
  EXPECT_FALSE(
      find_by(list({{"page", 1}, {"name", "读书会"}})["items"], "group_id", group).is_object())
      << "a private group is never listed";
  // Action 1 makes the group public. The search "开源_读" then finds it as a substring, with its
  // underscore matched literally.
  ok(api("group/overt", owner, {{"group_id", group}, {"action", 1}}));
  auto found = list({{"page", 1}, {"name", "开源_读"}});
  ASSERT_EQ(found["items"].size(), 1u) << found;
  EXPECT_EQ(found["items"][0], (json{{"group_id", group},
                                     {"name", "开源_读书会"},
                                     {"avatar", ""},
                                     {"profile", ""},
                                     {"count", 2},
                                     {"max_num", 3000}}));
  EXPECT_EQ(found["next"], false);
  // "%" matches nothing, and a search with an extra character between matching ones finds nothing.
  // An empty name lists every public group.
  EXPECT_TRUE(list({{"page", 1}, {"name", "开源%"}})["items"].empty()) << "wildcards are literal";
  EXPECT_TRUE(list({{"page", 1}, {"name", "源x读"}})["items"].empty());
  EXPECT_TRUE(find_by(list({{"page", 1}, {"name", ""}})["items"], "group_id", group).is_object());

  // Pages of twenty, newest first; the last page says no further one exists.
  for (int i = 0; i < 21; ++i) {
    // Twenty-one public groups with one shared prefix fill one page of twenty and one more.
    auto id = new_group(owner, "翻页群" + std::to_string(i));
    ok(api("group/overt", owner, {{"group_id", id}, {"action", 1}}));
  }
  auto first = list({{"page", 1}, {"name", "翻页"}});
  auto second = list({{"page", 2}, {"name", "翻页"}});
  EXPECT_EQ(first["items"].size(), 20u);
  EXPECT_EQ(first["next"], true);
  // The newest group, created last, leads the first page. The second page holds the single
  // remaining group, and next says no further page exists.
  EXPECT_EQ(first["items"][0]["name"], "翻页群20");
  EXPECT_EQ(second["items"].size(), 1u);
  EXPECT_EQ(second["next"], false);

  // Switched off again, or dismissed: gone from the list.
  ok(api("group/overt", owner, {{"group_id", group}, {"action", 2}}));
  // Action 2 makes the group private again. Dismissing a public group also removes it from the
  // list.
  EXPECT_TRUE(list({{"page", 1}, {"name", "读书会"}})["items"].empty());
  auto other = new_group(owner, "解散的公开群");
  ok(api("group/overt", owner, {{"group_id", other}, {"action", 1}}));
  ok(api("group/dismiss", owner, {{"group_id", other}}));
  EXPECT_TRUE(list({{"page", 1}, {"name", "解散的"}})["items"].empty());
  // Page numbers start at 1, so page 0 is refused.
  EXPECT_EQ(api("group/overt-list", stranger, {{"page", 0}}).status, 400);
}

// Every vote gets the same title. mode and is_anonymous are passed through so each test can pick
// its kind of vote and the creation test can break them.
json vote_body(std::int64_t group, int mode, int anonymous, const json& options) {
  return {{"group_id", group},
          {"mode", mode},
          {"is_anonymous", anonymous},
          {"title", "周五团建去哪里？"},
          {"options", options}};
}

// The newest vote in the group, from its vote message.
std::int64_t latest_vote(const Signed& member, std::int64_t group) {
  // Reads the first item of the group's message records, checks its type, and parses vote_id out
  // of its extra text.
  auto page = records(P(), member, 2, group, 0, 1);
  auto message = page["items"][0];
  EXPECT_EQ(message["msg_type"], 11);
  // Records carry `extra` as JSON text.
  return json::parse(message["extra"].get<std::string>())["vote_id"].get<std::int64_t>();
}

TEST(GroupVotes, OnlyMembersVoteOnceAndSeeTheCount) {
  auto creator = demo_user(1);
  auto voter = demo_user(3);
  auto member = demo_user(4);
  auto stranger = outsider(P());
  auto group = product_group();

  // The options are given with padding. Detail shows them trimmed and keyed A, B, C in the order
  // given.
  ok(api("group-vote/create", creator, vote_body(group, 1, 1, {"爬山", " 看电影 ", "吃火锅"})));
  auto vote_id = latest_vote(member, group);
  // The session preview of the group shows the vote placeholder instead of message text.
  EXPECT_EQ(find_session(sessions(P(), member), 2, group)["msg_text"], "[投票消息]");

  auto detail = [&](const Signed& who) {
    return api("group-vote/detail", who, {{"vote_id", vote_id}});
  };
  auto submit = [&](const Signed& who, const json& keys) {
    return api("group-vote/submit", who, {{"vote_id", vote_id}, {"options", keys}});
  };
  auto fresh = ok(detail(member));
  EXPECT_EQ(fresh["title"], "周五团建去哪里？");
  EXPECT_EQ(fresh["answer_mode"], 1);
  EXPECT_EQ(fresh["answer_num"], 5);
  EXPECT_EQ(fresh["answer_options"][1], (json{{"key", "B"}, {"value", "看电影"}, {"num", 0}}));
  EXPECT_EQ(fresh["is_submit"], false);

  // A non-member can neither see nor answer the vote. An unknown vote id gets 404.
  EXPECT_EQ(detail(stranger).status, 403);
  EXPECT_EQ(submit(stranger, {"A"}).status, 403);
  EXPECT_EQ(api("group-vote/detail", member, {{"vote_id", vote_id + 1000}}).status, 404);

  struct Bad {
    const char* why;
    json keys;
  };
  // Each bad submission is refused with 400 and does not count as taking part, since the same
  // voter then votes successfully.
  const Bad bad[] = {{"no option", json::array()},
                     {"unknown key", {"Z"}},
                     {"two keys in a single-choice vote", {"A", "B"}},
                     {"not a text", {1}}};
  for (const auto& each : bad) {
    SCOPED_TRACE(each.why);
    EXPECT_EQ(submit(voter, each.keys).status, 400);
  }
  ok(submit(voter, {"B"}));
  // A second submission by the same voter is refused with a message saying they already took part.
  auto again = submit(voter, {"A"});
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(message_of(again), "你已参与过该投票");
  ok(submit(member, {"B"}));

  // The creator has not voted, so is_submit is false for them. Two answers both chose B. A public
  // vote lists the voters in answer order with their choices.
  auto counted = ok(detail(creator));
  EXPECT_EQ(counted["is_submit"], false);
  EXPECT_EQ(counted["answered_num"], 2);
  EXPECT_EQ(counted["answer_options"][1]["num"], 2);
  EXPECT_EQ(counted["answered_users"][0]["user_id"], voter.uid) << "a public vote names voters";
  EXPECT_EQ(counted["answered_users"][0]["options"], json({"B"}));
  EXPECT_EQ(ok(detail(voter))["is_submit"], true);

  // Whoever leaves the group loses the vote with it.
  ok(api("group/secede", member, {{"group_id", group}}));
  // After leaving the group, the former member is refused the vote's detail.
  EXPECT_EQ(detail(member).status, 403);
}

TEST(GroupVotes, AnonymousVotesHideVotersAndMultipleChoicesKeepOptionOrder) {
  auto creator = demo_user(1);
  auto voter = demo_user(2);
  auto group = product_group();
  ok(api("group-vote/create", creator, vote_body(group, 2, 2, {"甲", "乙", "丙"})));
  auto vote_id = latest_vote(voter, group);

  // A multiple-choice vote refuses a key chosen twice.
  EXPECT_EQ(api("group-vote/submit", voter, {{"vote_id", vote_id}, {"options", {"A", "A"}}}).status,
            400)
      << "a key chosen twice";
  // The voter picks C then A, and detail reports the choice as A, C in option order. Together with
  // the creator's C, option C has two votes.
  ok(api("group-vote/submit", voter, {{"vote_id", vote_id}, {"options", {"C", "A"}}}));
  ok(api("group-vote/submit", creator, {{"vote_id", vote_id}, {"options", {"C"}}}));
  auto seen = ok(api("group-vote/detail", creator, {{"vote_id", vote_id}}));
  EXPECT_EQ(seen["is_anonymous"], 2);
  EXPECT_EQ(seen["answered_num"], 2);
  EXPECT_EQ(seen["answer_options"][2]["num"], 2);
  // An anonymous vote's answers carry choices but no user id or nickname.
  for (const auto& answer : seen["answered_users"]) {
    EXPECT_FALSE(answer.contains("user_id")) << answer;
    EXPECT_FALSE(answer.contains("nickname")) << answer;
  }
  EXPECT_EQ(seen["answered_users"][0]["options"], json({"A", "C"}));
}

TEST(GroupVotes, CreationIsCheckedAndRefusedToThoseWhoMayNotSpeak) {
  auto creator = demo_user(1);
  auto group = product_group();
  auto create = [&](const Signed& who, json body) { return api("group-vote/create", who, body); };
  auto good = vote_body(group, 1, 1, {"是", "否"});

  struct Bad {
    const char* why;
    const char* field;
    json value;
  };
  // Each bad case replaces one field of an otherwise valid body. A title of 51 characters, one
  // option and seven options are all refused, as are blank text and options given as a string.
  const Bad bad[] = {
      {"no way of choosing", "mode", 0},
      {"neither public nor anonymous", "is_anonymous", 0},
      {"blank subject", "title", "   "},
      {"subject over 50 characters", "title", std::string(51, 'a')},
      {"one option", "options", {"是"}},
      {"seven options", "options", {"1", "2", "3", "4", "5", "6", "7"}},
      {"a blank option", "options", {"是", "  "}},
      {"not a list", "options", "是,否"},
  };
  for (const auto& each : bad) {
    SCOPED_TRACE(each.why);
    auto body = good;
    body[each.field] = each.value;
    auto reply = create(creator, body);
    EXPECT_EQ(reply.status, 400) << reply.body;
    EXPECT_FALSE(message_of(reply).empty());
  }

  // A non-member cannot create a vote, and neither can a muted member, who gets the mute message.
  auto stranger = outsider(P());
  EXPECT_EQ(create(stranger, vote_body(group, 1, 1, {"是", "否"})).status, 403);
  // A muted member cannot post a vote any more than a message.
  auto muted = demo_user(5);
  ok(api("group/no-speak", creator, {{"group_id", group}, {"user_id", muted.uid}, {"action", 1}}));
  auto refused = create(muted, vote_body(group, 1, 1, {"是", "否"}));
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(message_of(refused), "你已被群主或管理员禁言");
  // The mute is lifted so demo user 5 can still speak in the shared product group in later tests.
  ok(api("group/no-speak", creator, {{"group_id", group}, {"user_id", muted.uid}, {"action", 2}}));
}

}  // namespace
}  // namespace quoril::test
