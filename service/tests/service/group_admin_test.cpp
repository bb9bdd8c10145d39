// Group administration against the real service: who may do what (called straight on the API
// as each role), the lines each change writes into the group, and what removal and muting
// take away.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "shared_demo.hpp"

namespace quoril::test {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

// Demo users 1…5 are all friends. Each group here: 1 owner, 2 administrator, 3 and 4 members.
struct Cast {
  // Demo users 1 to 4 fill the roles every group in this file starts with; user 5 stays a friend
  // outside it, the candidate for invites.
  Signed owner = demo_user(1);
  Signed admin = demo_user(2);
  Signed member = demo_user(3);
  Signed target = demo_user(4);
  Signed friend_ = demo_user(5);  // not in the group
};

// The function-local static is built once, on first use, so every test shares the same five
// signed-in users and tokens.
const Cast& cast() {
  static Cast c;
  return c;
}

// Each call makes a new group, so no test sees another test's changes. The owner brings in users
// 2–4 and then promotes user 2, and that promotion already writes a line into the group.
std::int64_t new_group(const std::string& name = "测试群") {
  const auto& c = cast();
  auto created = api("group/create", c.owner,
                     {{"name", name}, {"user_ids", {c.admin.uid, c.member.uid, c.target.uid}}});
  EXPECT_EQ(created.status, 200) << created.body;
  auto group = created.json()["group_id"].get<std::int64_t>();
  EXPECT_EQ(api("group/assign-admin", c.owner,
                {{"group_id", group}, {"user_id", c.admin.uid}, {"action", 1}})
                .status,
            200);
  return group;
}

// Expects 200 and returns only the items array, which comes out null when the call fails.
json items_of(const std::string& path, const Signed& who, const json& body) {
  auto reply = api(path, who, body);
  EXPECT_EQ(reply.status, 200) << path << reply.body;
  return reply.json()["items"];
}

// Whether the group is in the user's group list.
bool listed_for(const Signed& who, std::int64_t group) {
  for (const auto& g : items_of("group/list", who, json::object())) {
    if (g["group_id"] == group) {
      return true;
    }
  }
  return false;
}

// Everything an action could change, as the owner sees it.
json snapshot(std::int64_t group) {
  auto detail = api("group/detail", cast().owner, {{"group_id", group}}).json();
  auto members = json::array();
  for (const auto& m : items_of("group/member-list", cast().owner, {{"group_id", group}})) {
    // Members are kept in list order, so a reordering counts as a change too.
    members.push_back({m["user_id"], m["leader"], m["is_mute"]});
  }
  bool listed = listed_for(cast().owner, group);
  return {detail["group_name"],
          detail["profile"],
          detail["notice"]["content"],
          detail["is_mute"],
          detail["is_overt"],
          members,
          listed};
}

std::string message_of(const HttpReply& reply) {
  // Gives an empty string when the reply has no message field, so the tests can require a reason
  // on each refusal.
  return reply.json().value("message", "");
}

// A plain text message to the group (talk_mode 2) with no mentions, used to test who may speak.
json text(std::int64_t group, const std::string& content) {
  return {{"type", "text"},
          {"talk_mode", 2},
          {"to_from_id", group},
          {"body", {{"content", content}, {"text", content}, {"mentions", json::array()}}}};
}

TEST(GroupRoles, EachActionIsAllowedOnlyToItsRoles) {
  enum Role { Owner, Admin, Member, Outsider };
  struct Action {
    const char* path;
    std::function<json(std::int64_t group)> body;
    // Indexed by the Role values, so the order must stay owner, administrator, member, outsider.
    std::array<bool, 4> allowed;  // owner, administrator, member, outsider
  };
  const auto& c = cast();
  // Captures action by value so each built lambda keeps its own number; only the Cast is held by
  // reference.
  auto on_target = [&](int action) {
    return [&, action](std::int64_t g) {
      return json{{"group_id", g}, {"user_id", c.target.uid}, {"action", action}};
    };
  };
  // Ten actions times four roles: each pair gets a fresh group. An allowed call must return 200
  // and change the snapshot; a refused one must return 403 with a message and leave it unchanged.
  const std::vector<Action> actions = {
      {"group/invite",
       [&](std::int64_t g) {
         return json{{"group_id", g}, {"user_ids", {c.friend_.uid}}};
       },
       {true, true, true, false}},
      {"group/remove-member",
       [&](std::int64_t g) {
         return json{{"group_id", g}, {"user_ids", {c.target.uid}}};
       },
       {true, true, false, false}},
      {"group/no-speak", on_target(1), {true, true, false, false}},
      {"group/mute",
       [](std::int64_t g) {
         return json{{"group_id", g}, {"action", 1}};
       },
       {true, true, false, false}},
      {"group/overt",
       [](std::int64_t g) {
         return json{{"group_id", g}, {"action", 1}};
       },
       {true, true, false, false}},
      {"group/setting",
       [](std::int64_t g) {
         return json{
             {"group_id", g}, {"group_name", "改名"}, {"avatar", ""}, {"profile", "新简介"}};
       },
       {true, true, false, false}},
      {"group-notice/edit",
       [](std::int64_t g) {
         return json{{"group_id", g}, {"content", "# 新公告"}};
       },
       {true, true, false, false}},
      {"group/assign-admin", on_target(1), {true, false, false, false}},
      {"group/handover",
       [&](std::int64_t g) {
         return json{{"group_id", g}, {"user_id", c.target.uid}};
       },
       {true, false, false, false}},
      {"group/dismiss",
       [](std::int64_t g) {
         return json{{"group_id", g}};
       },
       {true, false, false, false}},
  };
  auto stranger = outsider(P());
  // callers is indexed by the same Role numbers as allowed.
  const std::array<Signed, 4> callers{c.owner, c.admin, c.member, stranger};
  for (const auto& action : actions) {
    for (int role : {Owner, Admin, Member, Outsider}) {
      SCOPED_TRACE(std::string(action.path) + " as role " + std::to_string(role));
      auto group = new_group();
      auto before = snapshot(group);
      auto reply = api(action.path, callers[role], action.body(group));
      if (action.allowed[role]) {
        EXPECT_EQ(reply.status, 200) << reply.body;
        EXPECT_NE(snapshot(group), before) << "an allowed action changes the group";
      } else {
        EXPECT_EQ(reply.status, 403) << reply.body;
        EXPECT_FALSE(message_of(reply).empty());
        EXPECT_EQ(snapshot(group), before) << "a refused action changes nothing";
      }
    }
  }
}

TEST(GroupRoles, NobodyActsOnTheOwnerAndAdministratorsSpareEachOther) {
  const auto& c = cast();
  auto group = new_group();
  // Makes the target a second administrator, so the cases below can test one administrator acting
  // on another.
  ASSERT_EQ(api("group/assign-admin", c.owner,
                {{"group_id", group}, {"user_id", c.target.uid}, {"action", 1}})
                .status,
            200);
  struct Case {
    const Signed& caller;
    const char* path;
    json body;
    int status;
  };
  // Administrators get 403 on the owner and on each other. The owner gets 400 for removing
  // himself, handing over to a non-member, an empty removal list, inviting a present member, or a
  // mute action other than 1 or 2.
  const Case cases[] = {
      {c.admin, "group/remove-member", {{"group_id", group}, {"user_ids", {c.owner.uid}}}, 403},
      {c.admin,
       "group/no-speak",
       {{"group_id", group}, {"user_id", c.owner.uid}, {"action", 1}},
       403},
      {c.admin, "group/remove-member", {{"group_id", group}, {"user_ids", {c.target.uid}}}, 403},
      {c.admin,
       "group/no-speak",
       {{"group_id", group}, {"user_id", c.target.uid}, {"action", 1}},
       403},
      {c.owner, "group/remove-member", {{"group_id", group}, {"user_ids", {c.owner.uid}}}, 400},
      {c.owner, "group/handover", {{"group_id", group}, {"user_id", c.friend_.uid}}, 400},
      {c.owner, "group/remove-member", {{"group_id", group}, {"user_ids", json::array()}}, 400},
      {c.owner, "group/invite", {{"group_id", group}, {"user_ids", {c.member.uid}}}, 400},
      {c.owner, "group/mute", {{"group_id", group}, {"action", 3}}, 400},
  };
  auto before = snapshot(group);
  for (const auto& each : cases) {
    SCOPED_TRACE(each.path + (" " + each.body.dump()));
    auto reply = api(each.path, each.caller, each.body);
    EXPECT_EQ(reply.status, each.status) << reply.body;
    EXPECT_FALSE(message_of(reply).empty());
  }
  // None of the refused calls may change the group.
  EXPECT_EQ(snapshot(group), before);

  // The owner may act on an administrator; after a handover the old owner is an ordinary
  // member and his owner's rights are gone.
  EXPECT_EQ(api("group/no-speak", c.owner,
                {{"group_id", group}, {"user_id", c.target.uid}, {"action", 1}})
                .status,
            200);
  // After handing over to user 2, the member list must put the new owner first, with leader 1.
  ASSERT_EQ(api("group/handover", c.owner, {{"group_id", group}, {"user_id", c.admin.uid}}).status,
            200);
  auto members = api("group/member-list", c.admin, {{"group_id", group}}).json()["items"];
  EXPECT_EQ(members[0]["user_id"], c.admin.uid);
  EXPECT_EQ(members[0]["leader"], 1);
  // The former owner can no longer dismiss the group. The new owner cannot leave it (400), while
  // the former owner, now a plain member, can.
  EXPECT_EQ(api("group/dismiss", c.owner, {{"group_id", group}}).status, 403);
  EXPECT_EQ(api("group/secede", c.admin, {{"group_id", group}}).status, 400);
  EXPECT_EQ(api("group/secede", c.owner, {{"group_id", group}}).status, 200);
}

TEST(GroupLines, EachChangeWritesItsLineAndReachesTheMembersLive) {
  const auto& c = cast();
  // The member listens on the socket from before the group exists, so the creation line is the
  // first event for this group.
  auto connected = WsClient::connect(P(), "/wss/default.io?token=" + c.member.token);
  auto& socket = connected.first;
  ASSERT_TRUE(socket) << connected.second;
  ASSERT_TRUE(socket->next_event("connect", 2s));

  auto group = new_group("事件群");
  // Waits up to 2 s for the next group line and parses its extra string into JSON; on a timeout it
  // returns an empty object, so the following checks fail without crashing.
  auto next_line = [&] {
    auto event = socket->next_event("im.message", 2s);
    EXPECT_TRUE(event);
    if (!event) {
      return json::object();
    }
    auto body = (*event)["payload"]["body"];
    EXPECT_EQ((*event)["payload"]["to_from_id"], group);
    body["extra"] = json::parse(body["extra"].get<std::string>());
    return body;
  };
  // The creation line is type 1101 from user 0, the system; it names the owner and the three
  // members added at creation.
  auto created = next_line();
  EXPECT_EQ(created["msg_type"], 1101);
  EXPECT_EQ(created["from_id"], 0);
  EXPECT_EQ(created["extra"]["owner_id"], c.owner.uid);
  EXPECT_EQ(created["extra"]["owner_name"], "李明");
  EXPECT_EQ(created["extra"]["members"].size(), 3u);
  EXPECT_EQ(created["extra"]["members"][0]["nickname"], "王芳");

  // Roles change with a line of the system, so that every member's client reloads the roles;
  // a refused change and one to the role already held write none.
  auto role_line = [&](const Signed& caller, int action) {
    return api("group/assign-admin", caller,
               {{"group_id", group}, {"user_id", c.target.uid}, {"action", action}});
  };
  // The second line is the promotion that new_group made.
  EXPECT_EQ(next_line()["extra"]["content"], "“李明” 已将 “王芳” 设为管理员");
  EXPECT_EQ(role_line(c.member, 1).status, 403);
  EXPECT_EQ(role_line(c.admin, 1).status, 403);
  // No line may arrive within 300 ms after the two refused changes.
  EXPECT_FALSE(socket->next_event("im.message", 300ms));
  for (int action : {1, 2}) {
    ASSERT_EQ(role_line(c.owner, action).status, 200);
    auto line = next_line();
    EXPECT_EQ(line["msg_type"], 1000);
    EXPECT_EQ(line["from_id"], 0);
    EXPECT_EQ(line["extra"]["content"],
              action == 1 ? "“李明” 已将 “刘洋” 设为管理员" : "“李明” 已取消 “刘洋” 的管理员身份");
  }
  // Removing the administrator role from someone who no longer holds it still returns 200 but
  // writes no line.
  ASSERT_EQ(role_line(c.owner, 2).status, 200);
  EXPECT_FALSE(socket->next_event("im.message", 300ms));

  struct Step {
    const Signed& caller;
    const char* path;
    json body;
    int msg_type;
    std::int64_t owner_id;
    // owner_id in a line's extra is whoever made the change, the administrator for several steps
    // here, not necessarily the group's owner.
    std::vector<std::int64_t> members;  // empty: the line names nobody acted on
  };
  // Each step must write exactly one line of its type, in this order, which the history check
  // below repeats.
  const Step steps[] = {
      {c.admin,
       "group/invite",
       {{"group_id", group}, {"user_ids", {c.friend_.uid}}},
       1102,
       c.admin.uid,
       {c.friend_.uid}},
      {c.admin, "group/mute", {{"group_id", group}, {"action", 1}}, 1107, c.admin.uid, {}},
      {c.owner, "group/mute", {{"group_id", group}, {"action", 2}}, 1108, c.owner.uid, {}},
      {c.admin,
       "group/no-speak",
       {{"group_id", group}, {"user_id", c.target.uid}, {"action", 1}},
       1109,
       c.admin.uid,
       {c.target.uid}},
      {c.admin,
       "group/no-speak",
       {{"group_id", group}, {"user_id", c.target.uid}, {"action", 2}},
       1110,
       c.admin.uid,
       {c.target.uid}},
      {c.owner,
       "group/remove-member",
       {{"group_id", group}, {"user_ids", {c.friend_.uid}}},
       1104,
       c.owner.uid,
       {c.friend_.uid}},
      {c.target, "group/secede", {{"group_id", group}}, 1103, c.target.uid, {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.path);
    ASSERT_EQ(api(step.path, step.caller, step.body).status, 200);
    auto line = next_line();
    EXPECT_EQ(line["msg_type"], step.msg_type);
    EXPECT_EQ(line["extra"]["owner_id"], step.owner_id);
    EXPECT_FALSE(line["extra"]["owner_name"].get<std::string>().empty());
    if (!step.members.empty()) {
      ASSERT_EQ(line["extra"]["members"].size(), step.members.size());
      EXPECT_EQ(line["extra"]["members"][0]["user_id"], step.members[0]);
    }
  }
  // Switching to the state the group is already in writes nothing.
  ASSERT_EQ(api("group/mute", c.owner, {{"group_id", group}, {"action", 2}}).status, 200);
  EXPECT_FALSE(socket->next_event("im.message", 300ms));

  // The history holds the same lines, newest first, and the session shows the last one.
  auto history = records(P(), c.member, 2, group, 0, 20)["items"];
  std::vector<int> kinds;
  for (const auto& item : history) {
    kinds.push_back(item["msg_type"].get<int>());
  }
  EXPECT_EQ(kinds,
            (std::vector<int>{1103, 1104, 1110, 1109, 1108, 1107, 1102, 1000, 1000, 1000, 1101}));
  // The conversation list shows the last line, here the leave line, as its fixed label.
  EXPECT_EQ(find_session(sessions(P(), c.member), 2, group)["msg_text"], "[退出群消息]");
}

TEST(GroupMembership, ARemovedMemberHearsOfItAndThenNothingMore) {
  const auto& c = cast();
  auto group = new_group("移除群");
  // connect gives the socket and, on failure, the upgrade reply to print.
  auto [removed, upgrade] = WsClient::connect(P(), "/wss/default.io?token=" + c.target.token);
  ASSERT_TRUE(removed) << upgrade;
  ASSERT_TRUE(removed->next_event("connect", 2s));
  auto [staying, upgrade2] = WsClient::connect(P(), "/wss/default.io?token=" + c.member.token);
  ASSERT_TRUE(staying) << upgrade2;
  ASSERT_TRUE(staying->next_event("connect", 2s));

  ASSERT_EQ(api("group/remove-member", c.admin, {{"group_id", group}, {"user_ids", {c.target.uid}}})
                .status,
            200);
  // The removed member still receives the removal line itself; the staying member receives it too.
  auto kicked = removed->next_event("im.message", 2s);
  ASSERT_TRUE(kicked);
  EXPECT_EQ((*kicked)["payload"]["body"]["msg_type"], 1104);
  ASSERT_TRUE(staying->next_event("im.message", 2s));

  ASSERT_EQ(api("message/send", c.owner, text(group, "移除之后")).status, 200);
  ASSERT_TRUE(staying->next_event("im.message", 2s)) << "the members still hear the group";
  // After removal the group's messages no longer reach the removed member's socket, checked over
  // 500 ms.
  EXPECT_FALSE(removed->next_event("im.message", 500ms)) << "the removed member does not";

  // The removed member also loses the history and the right to send, and the group leaves the
  // conversation list and the group list.
  EXPECT_EQ(api("message/records", c.target, {{"talk_mode", 2}, {"to_from_id", group}}).status,
            403);
  EXPECT_EQ(api("message/send", c.target, text(group, "还在吗")).status, 403);
  EXPECT_TRUE(find_session(sessions(P(), c.target), 2, group).is_null());
  EXPECT_FALSE(listed_for(c.target, group));
}

TEST(GroupMembership, MutedMembersCannotSpeakUntilLifted) {
  const auto& c = cast();
  auto group = new_group("禁言群");
  auto send = [&](const Signed& who) { return api("message/send", who, text(group, "说话")); };

  // Muting one member blocks only that member, with a reason; others keep speaking, and lifting
  // the mute restores speech.
  ASSERT_EQ(api("group/no-speak", c.admin,
                {{"group_id", group}, {"user_id", c.target.uid}, {"action", 1}})
                .status,
            200);
  auto refused = send(c.target);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(message_of(refused), "你已被群主或管理员禁言");
  EXPECT_EQ(send(c.member).status, 200);
  ASSERT_EQ(api("group/no-speak", c.admin,
                {{"group_id", group}, {"user_id", c.target.uid}, {"action", 2}})
                .status,
            200);
  EXPECT_EQ(send(c.target).status, 200);

  // The group-wide mute silences plain members only; administrators and the owner keep speaking,
  // and the detail shows is_mute 1 to members.
  ASSERT_EQ(api("group/mute", c.owner, {{"group_id", group}, {"action", 1}}).status, 200);
  EXPECT_EQ(message_of(send(c.member)), "此群聊已开启全员禁言");
  EXPECT_EQ(send(c.admin).status, 200) << "owner and administrators still speak";
  EXPECT_EQ(api("group/detail", c.member, {{"group_id", group}}).json()["is_mute"], 1);
}

TEST(GroupMembership, ADismissedGroupTakesNoMoreMessagesOrChanges) {
  const auto& c = cast();
  auto group = new_group("解散群");
  ASSERT_EQ(api("group/dismiss", c.owner, {{"group_id", group}}).status, 200);
  // After dismissal sending gets a fixed reason, and invite and a second dismiss get 400.
  EXPECT_EQ(message_of(api("message/send", c.owner, text(group, "还有人吗"))), "此群聊已解散");
  EXPECT_EQ(
      api("group/invite", c.owner, {{"group_id", group}, {"user_ids", {c.friend_.uid}}}).status,
      400);
  EXPECT_EQ(api("group/dismiss", c.owner, {{"group_id", group}}).status, 400);
  EXPECT_FALSE(listed_for(c.member, group));
  // The members keep the history, and its newest line, of type 1000, is the dismissal.
  auto last = records(P(), c.member, 2, group, 0, 1)["items"][0];
  EXPECT_EQ(last["msg_type"], 1000) << "the members keep the history, ending with the dismissal";
}

TEST(GroupMembership, ListsInviteCandidatesCardsAndInformation) {
  const auto& c = cast();
  // Spaces around the name are trimmed at creation, as the list check shows.
  auto group = new_group("  资料群  ");
  auto listed = api("group/list", c.member, json::object()).json()["items"];
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed[0]["group_id"], group) << "most recently joined first";
  EXPECT_EQ(listed[0]["group_name"], "资料群");
  EXPECT_EQ(listed[0]["creator_id"], c.owner.uid);

  // Invite candidates are the member's friends not yet in the group: of users 1, 2, 4 and 5 only
  // user 5 is left.
  auto candidates = api("group/get-invite-friends", c.member, {{"group_id", group}}).json();
  std::vector<std::int64_t> ids;
  for (const auto& f : candidates["items"]) {
    ids.push_back(f["user_id"]);
  }
  EXPECT_EQ(ids, (std::vector<std::int64_t>{c.friend_.uid})) << "friends not yet in the group";
  // group_id 0 means no group, so all four of user 3's friends come back.
  EXPECT_EQ(api("group/get-invite-friends", c.member, {{"group_id", 0}}).json()["items"].size(),
            4u);
  EXPECT_EQ(api("group/get-invite-friends", outsider(P()), {{"group_id", group}}).status, 403);

  // A member's own remark for the group shows as visit_card in the detail.
  ASSERT_EQ(api("group/remark-update", c.member, {{"group_id", group}, {"remark", "小张"}}).status,
            200);
  EXPECT_EQ(api("group/detail", c.member, {{"group_id", group}}).json()["visit_card"], "小张");

  struct Bad {
    const char* path;
    json body;
  };
  // A blank name, an empty member list, a javascript: avatar and an empty group_name are each
  // refused with 400.
  const Bad bad[] = {
      {"group/create", {{"name", "   "}, {"user_ids", {c.member.uid}}}},
      {"group/create", {{"name", "群"}, {"user_ids", json::array()}}},
      {"group/setting",
       {{"group_id", group},
        {"group_name", "名"},
        {"avatar", "javascript:alert(1)"},
        {"profile", ""}}},
      {"group/setting", {{"group_id", group}, {"group_name", ""}, {"avatar", ""}, {"profile", ""}}},
  };
  for (const auto& each : bad) {
    SCOPED_TRACE(each.body.dump());
    auto reply = api(each.path, c.owner, each.body);
    EXPECT_EQ(reply.status, 400) << reply.body;
  }
  auto stranger = outsider(P());
  // Creating a group with a user who is not the owner's friend is refused with 403.
  EXPECT_EQ(api("group/create", c.owner, {{"name", "群"}, {"user_ids", {stranger.uid}}}).status,
            403)
      << "only friends are brought into a group";
}

}  // namespace
}  // namespace quoril::test
