// Contacts and groups against the real service on the seeded demo organization: user
// detail, remarks, presence, group detail and members, leaving a group or a friendship.
#include <gtest/gtest.h>

#include "shared_demo.hpp"
#include "store/shared_db.hpp"

namespace quoril::test {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

// Reads profiles from three sides (demo user 1 on demo user 5, on himself, and an account from
// outsider on user 1) and checks that relation, mobile, remark and online status depend on who
// asks.
TEST(Contacts, DetailRemarkAndPresenceFollowTheRelation) {
  auto me = demo_user(1);
  auto friend_ = demo_user(5);
  auto stranger = outsider(P());
  // Fails the test on any non-200 reply, so every later field check runs on a real profile body.
  auto detail = [](const Signed& who, std::int64_t user_id) {
    auto reply = api("contact/detail", who, {{"user_id", user_id}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json();
  };
  auto seen = detail(me, friend_.uid);
  // The relation codes as this test shows them: 2 for this seeded pair, 3 for one's own profile, 1
  // for the outsider below, who also gets an empty mobile.
  EXPECT_EQ(seen["relation"], 2);
  EXPECT_EQ(seen["nickname"], "陈静");
  EXPECT_EQ(seen["mobile"], "13800000005");
  EXPECT_EQ(detail(me, me.uid)["relation"], 3);
  auto from_outside = detail(stranger, me.uid);
  EXPECT_EQ(from_outside["relation"], 1);
  EXPECT_EQ(from_outside["nickname"], "李明");
  EXPECT_EQ(from_outside["mobile"], "") << "strangers do not learn the mobile";

  // The remark is sent with spaces around it and must come back trimmed, both in the detail and in
  // the private session (talk mode 1) of the one who set it.
  ASSERT_EQ(api("contact/edit-remark", me, {{"user_id", friend_.uid}, {"remark", " 小陈 "}}).status,
            200);
  EXPECT_EQ(detail(me, friend_.uid)["contact_remark"], "小陈");
  EXPECT_EQ(find_session(sessions(P(), me), 1, friend_.uid)["remark"], "小陈");
  EXPECT_EQ(detail(friend_, me.uid)["contact_remark"], "") << "a remark is one-sided";
  // Clearing the remark with an empty string leaves the shared service as other tests expect it.
  ASSERT_EQ(api("contact/edit-remark", me, {{"user_id", friend_.uid}, {"remark", ""}}).status, 200);
  EXPECT_EQ(detail(me, friend_.uid)["contact_remark"], "");

  // User 5 gets a live socket, and the test waits for its connect event before asking; user 4 has
  // none here and must read "N".
  auto socket = WsClient::connect(P(), "/wss/default.io?token=" + friend_.token);
  ASSERT_TRUE(socket.first);
  ASSERT_TRUE(socket.first->next_event("connect", 2s));
  auto status = [&](std::int64_t user_id) {
    return api("contact/online-status", me, {{"user_id", user_id}}).json()["online_status"];
  };
  EXPECT_EQ(status(friend_.uid), "Y");
  EXPECT_EQ(status(demo_user(4).uid), "N");
}

TEST(Groups, MembersSeeTheDetailAndTheRoles) {
  auto admin = demo_user(2);
  auto member = demo_user(4);
  auto detail = api("group/detail", admin, {{"group_id", product_group()}});
  ASSERT_EQ(detail.status, 200) << detail.body;
  auto group = detail.json();
  EXPECT_EQ(group["group_name"], "产品研发群");
  EXPECT_EQ(group["is_manager"], true);
  EXPECT_EQ(group["is_mute"], 0);
  EXPECT_EQ(group["notice"]["modify_user_name"], "李明");
  EXPECT_NE(group["notice"]["content"].get<std::string>().find("发布"), std::string::npos);
  EXPECT_TRUE(is_datetime(group["notice"]["updated_at"].get<std::string>()));
  EXPECT_EQ(api("group/detail", member, {{"group_id", product_group()}}).json()["is_manager"],
            false);

  // Members come ordered by role: leader 1 first (李明), then leader 2 (the admin). The profile
  // fields are checked on the third entry, whose role is not asserted.
  auto members = api("group/member-list", member, {{"group_id", product_group()}}).json()["items"];
  ASSERT_EQ(members.size(), 5u);
  EXPECT_EQ(members[0]["leader"], 1);
  EXPECT_EQ(members[0]["nickname"], "李明");
  EXPECT_EQ(members[1]["leader"], 2);
  EXPECT_EQ(members[1]["user_id"], admin.uid);
  for (const char* field : {"avatar", "gender", "motto", "remark", "is_mute"}) {
    EXPECT_TRUE(members[2].contains(field)) << field;
  }
}

// Changes that would disturb the other tests run on an instance of their own.
TEST(Leaving, SecedeAndUnfriendEndTheConversationForTheLeaver) {
  // Its own ServiceProcess, since leaving a group, ending a friendship and deleting an org
  // membership would change what the shared tests see.
  ServiceProcess own(test_args());
  auto port = own.port();
  auto owner = demo_user(port, 1);
  auto leaver = demo_user(port, 4);
  auto group = group_named(port, owner, "产品研发群");

  // Demo user 1 owns the group and is refused with a message asking to transfer ownership first.
  auto refused = api(port, "group/secede", owner, {{"group_id", group}});
  EXPECT_EQ(refused.status, 400);
  EXPECT_NE(refused.json()["message"].get<std::string>().find("转让群主"), std::string::npos);

  // The owner's socket must be connected before the secede, or the im.message announcing it could
  // be missed.
  auto [socket, upgrade] = WsClient::connect(port, "/wss/default.io?token=" + owner.token);
  ASSERT_TRUE(socket) << upgrade;
  ASSERT_TRUE(socket->next_event("connect", 2s));
  ASSERT_EQ(api(port, "group/secede", leaver, {{"group_id", group}}).status, 200);
  auto event = socket->next_event("im.message", 2s);
  ASSERT_TRUE(event);
  auto payload = (*event)["payload"];
  EXPECT_EQ(payload["talk_mode"], 2);
  EXPECT_EQ(payload["to_from_id"], group);
  EXPECT_EQ(payload["body"]["msg_type"], 1103);
  // extra arrives as a JSON string inside the body and is parsed again; its owner_id names the
  // leaver, not the group owner.
  auto extra = json::parse(payload["body"]["extra"].get<std::string>());
  EXPECT_EQ(extra["owner_id"], leaver.uid);
  EXPECT_EQ(extra["owner_name"], "刘洋");

  // The leaver loses the session and gets 403 on the history, while the owner sees the 1103
  // message as newest and in the session preview, with 4 of the 5 members left.
  EXPECT_TRUE(find_session(sessions(port, leaver), 2, group).is_null());
  EXPECT_EQ(api(port, "message/records", leaver, {{"talk_mode", 2}, {"to_from_id", group}}).status,
            403);
  auto newest = api(port, "message/records", owner, {{"talk_mode", 2}, {"to_from_id", group}});
  EXPECT_EQ(newest.json()["items"][0]["msg_type"], 1103);
  EXPECT_EQ(find_session(sessions(port, owner), 2, group)["msg_text"], "[退出群消息]");
  EXPECT_EQ(api(port, "group/member-list", owner, {{"group_id", group}}).json()["items"].size(),
            4u);
  // A second secede answers 403 because he is no longer a member.
  EXPECT_EQ(api(port, "group/secede", leaver, {{"group_id", group}}).status, 403);

  // Removing the org_members row straight from this instance's database makes the friendship the
  // only link, so the 403 on session-create below depends on the contact deletion alone.
  auto other = demo_user(port, 5);
  // Colleagues may talk without being friends: this one leaves the demo company first.
  open_database(own.database())
      ->prepare("DELETE FROM org_members WHERE user_id = ?")
      .bind(1, other.uid)
      .run();
  // One delete sets relation 1 both ways and drops the private session; the repeat finds no
  // friendship and answers 404.
  ASSERT_EQ(api(port, "contact/delete", owner, {{"user_id", other.uid}}).status, 200);
  EXPECT_EQ(api(port, "contact/detail", owner, {{"user_id", other.uid}}).json()["relation"], 1);
  EXPECT_EQ(api(port, "contact/detail", other, {{"user_id", owner.uid}}).json()["relation"], 1)
      << "the friendship ends for both";
  EXPECT_TRUE(find_session(sessions(port, owner), 1, other.uid).is_null());
  EXPECT_EQ(
      api(port, "talk/session-create", owner, {{"talk_mode", 1}, {"to_from_id", other.uid}}).status,
      403);
  EXPECT_EQ(api(port, "contact/delete", owner, {{"user_id", other.uid}}).status, 404);
}

// Stops and restarts the same instance on its database; session and group-history counts must
// match, which they would not if seed data were added again.
TEST(Leaving, RestartingDoesNotSeedAgain) {
  ServiceProcess own(test_args());
  auto count = [&] {
    auto me = demo_user(own.port(), 3);
    auto group = group_named(own.port(), me, "产品研发群");
    return std::pair{sessions(own.port(), me).size(),
                     all_pages(own.port(), me, 2, group, 100).size()};
  };
  auto before = count();
  EXPECT_EQ(before.first, 8u) << "four friends and four groups";
  own.stop();
  own.start();
  EXPECT_EQ(count(), before);
}

}  // namespace
}  // namespace quoril::test
