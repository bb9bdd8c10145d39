// The contact book and applications against the real service: the friend list and friend
// groups, finding a user by mobile number, and friend and group applications from asking to
// answering, each answered also by the wrong user.
#include <gtest/gtest.h>

#include "shared_demo.hpp"

namespace quoril::test {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

// Returns the reply's error text, or an empty string when the message field is absent.
std::string message_of(const HttpReply& reply) {
  return reply.json().value("message", "");
}

// Opens a WebSocket as the given user and waits up to two seconds for its initial connect event.
// If the upgrade fails it returns null, and the test has already been marked failed.
std::unique_ptr<WsClient> listen(const Signed& who) {
  auto [socket, upgrade] = WsClient::connect(P(), "/wss/default.io?token=" + who.token);
  EXPECT_TRUE(socket) << upgrade;
  if (socket) {
    EXPECT_TRUE(socket->next_event("connect", 2s));
  }
  // std::move is needed because a structured binding is not moved implicitly on return, and
  // unique_ptr cannot be copied.
  return std::move(socket);
}

// Checks for a 200 reply and returns its items array; a failed status is reported together with
// the body.
json items(const HttpReply& reply) {
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json()["items"];
}

TEST(FriendGroups, SaveKeepsOrderRenamesAndEmptiesDeletedGroups) {
  auto me = outsider(P());
  auto mate = outsider(P());
  auto list = [&] { return items(api("contact-group/list", me, json::object())); };
  // A new user has only the built-in group with id 0 and a count of zero.
  EXPECT_EQ(list(), json::parse(R"([{"id":0,"name":"全部","count":0}])"));

  // id 0 in a row creates a new group. sort sets its position, and the padded name is expected
  // back trimmed.
  ASSERT_EQ(api("contact-group/save", me,
                {{"items",
                  {{{"id", 0}, {"name", "同事"}, {"sort", 1}, {"count", 0}},
                   {{"id", 0}, {"name", " 家人 "}, {"sort", 2}, {"count", 0}}}}})
                .status,
            200);
  auto saved = list();
  // The built-in group plus the two saved ones, in sort order.
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved[1]["name"], "同事");
  EXPECT_EQ(saved[2]["name"], "家人");
  // The generated ids are kept for the move, rename and foreign-id checks below.
  auto colleagues = saved[1]["id"].get<std::int64_t>();
  auto family = saved[2]["id"].get<std::int64_t>();

  // Friends are filed in a group; moving into someone else's group or filing a stranger fails.
  ASSERT_EQ(api("contact-apply/create", mate, {{"user_id", me.uid}, {"remark", "加个好友"}}).status,
            200);
  // The user is new, so the mate's application is the only one and sits at index 0.
  auto apply = items(api("contact-apply/list", me, json::object()))[0]["id"];
  ASSERT_EQ(api("contact-apply/accept", me, {{"apply_id", apply}, {"remark", ""}}).status, 200);
  ASSERT_EQ(
      api("contact/change-group", me, {{"user_id", mate.uid}, {"group_id", colleagues}}).status,
      200);
  // Filing the friend raises the count of the group that holds it to one.
  EXPECT_EQ(list()[1]["count"], 1);
  EXPECT_EQ(items(api("contact/list", me, json::object()))[0]["group_id"], colleagues);
  EXPECT_EQ(api("contact/detail", me, {{"user_id", mate.uid}}).json()["contact_group_id"],
            colleagues);
  // mate does not own colleagues, so moving into it is refused as not found.
  EXPECT_EQ(
      api("contact/change-group", mate, {{"user_id", me.uid}, {"group_id", colleagues}}).status,
      404);
  // The seeded user is not this user's friend, so filing them fails as well.
  EXPECT_EQ(
      api("contact/change-group", me, {{"user_id", demo_user(1).uid}, {"group_id", 0}}).status,
      404);

  // Reordered and one left out: the left-out group's friends are filed under none.
  ASSERT_EQ(api("contact-group/save", me,
                {{"items",
                  {{{"id", family}, {"name", "亲人"}, {"sort", 2}, {"count", 0}},
                   {{"id", 0}, {"name", "朋友"}, {"sort", 3}, {"count", 0}}}}})
                .status,
            200);
  // family keeps its id and takes the new name. colleagues was left out and is gone.
  auto after = list();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[1]["id"], family);
  EXPECT_EQ(after[1]["name"], "亲人");
  EXPECT_EQ(after[2]["name"], "朋友");
  // The friend who was filed under the removed group falls back to group 0.
  EXPECT_EQ(items(api("contact/list", me, json::object()))[0]["group_id"], 0);

  struct Bad {
    const char* why;
    json rows;
    int status;
  };
  // Each entry must be refused without changing the saved groups. The nine-group case starts empty
  // and is filled in the loop.
  const Bad bad[] = {
      {"blank name", {{{"id", 0}, {"name", "  "}}}, 400},
      {"same name twice", {{{"id", 0}, {"name", "甲"}}, {{"id", 0}, {"name", "甲"}}}, 400},
      {"nine groups", json::array(), 400},
      {"another user's group", {{{"id", colleagues + 1000}, {"name", "偷"}}}, 404},
      {"not a list", "同事", 400},
  };
  for (const auto& each : bad) {
    SCOPED_TRACE(each.why);
    auto rows = each.rows;
    // Appends nine new rows; the expected 400 shows that nine groups are over the limit.
    if (std::string(each.why) == "nine groups") {
      for (int i = 0; i < 9; ++i) {
        rows.push_back({{"id", 0}, {"name", "组" + std::to_string(i)}});
      }
    }
    auto reply = api("contact-group/save", me, {{"items", rows}});
    EXPECT_EQ(reply.status, each.status) << reply.body;
    EXPECT_FALSE(message_of(reply).empty());
  }
  // After all the refusals the list still equals the one read after the last good save.
  EXPECT_EQ(list(), after) << "a refused save changes nothing";
  // A third user cannot save under family's id, even though that group exists.
  auto other_user = outsider(P());
  EXPECT_EQ(
      api("contact-group/save", other_user, {{"items", {{{"id", family}, {"name", "偷"}}}}}).status,
      404);
}

TEST(ContactSearch, FindsByMobileAndLimitsEachUser) {
  auto me = outsider(P());
  // The padded mobile is trimmed before the lookup.
  auto found = api("contact/search", me, {{"mobile", " 13800000002 "}});
  ASSERT_EQ(found.status, 200) << found.body;
  EXPECT_EQ(found.json()["user_id"], demo_user(2).uid);
  EXPECT_EQ(api("contact/search", me, {{"mobile", "13899999999"}}).status, 404);
  // A non-numeric mobile counts as not found, while an empty one is a 400 and does not reach the
  // lookup.
  EXPECT_EQ(api("contact/search", me, {{"mobile", "not a number"}}).status, 404);
  EXPECT_EQ(api("contact/search", me, {{"mobile", ""}}).status, 400);

  // Ten at once, then refused with a clear message; another user is not affected.
  int allowed = 3;  // the searches above that reached the lookup
  // Overwritten on every pass of the loop; after the loop it holds the first refused reply.
  HttpReply last;
  // Searches until refused. With the three earlier lookups the limit is ten, so seven more succeed
  // here.
  while ((last = api("contact/search", me, {{"mobile", "13800000003"}})).status == 200) {
    ++allowed;
    // Stops the test if no limit ever applies, rather than looping forever.
    ASSERT_LT(allowed, 20);
  }
  EXPECT_EQ(allowed, 10);
  EXPECT_EQ(last.status, 429);
  EXPECT_EQ(message_of(last), "查询过于频繁，请稍后再试");
  // A fresh user's search still succeeds, so the limit is per user.
  EXPECT_EQ(api("contact/search", outsider(P()), {{"mobile", "13800000003"}}).status, 200);
}

TEST(ContactApplies, AnApplicationIsAnsweredOnlyByItsAddresseeAndOpensTheConversation) {
  auto applicant = outsider(P());
  auto addressee = demo_user(4);  // the demo seed leaves applications to 1 and 3 only
  auto bystander = demo_user(2);
  // Listens before the application is made, so its push event is not missed.
  auto addressee_socket = listen(addressee);

  struct Refused {
    json body;
    int status;
  };
  // Applying to oneself, with a blank remark, or to a uid that does not exist must fail.
  const Refused refused[] = {
      {{{"user_id", applicant.uid}, {"remark", "自己"}}, 400},
      {{{"user_id", addressee.uid}, {"remark", "  "}}, 400},
      {{{"user_id", 99999999}, {"remark", "你好"}}, 404},
  };
  for (const auto& each : refused) {
    EXPECT_EQ(api("contact-apply/create", applicant, each.body).status, each.status)
        << each.body.dump();
  }
  ASSERT_EQ(api("contact-apply/create", applicant,
                {{"user_id", addressee.uid}, {"remark", "我是新来的同事"}})
                .status,
            200);
  // The addressee's socket is pushed the application, with the remark, the applicant's nickname
  // and a datetime.
  auto told = addressee_socket->next_event("im.contact.apply", 2s);
  ASSERT_TRUE(told);
  EXPECT_EQ((*told)["payload"]["remark"], "我是新来的同事");
  EXPECT_EQ((*told)["payload"]["nickname"], "路人");
  EXPECT_TRUE(is_datetime((*told)["payload"]["apply_time"].get<std::string>()));
  // A second application is refused while the first is still pending.
  EXPECT_EQ(api("contact-apply/create", applicant, {{"user_id", addressee.uid}, {"remark", "再问"}})
                .status,
            400)
      << "one pending application at a time";
  EXPECT_EQ(
      api("contact-apply/create", bystander, {{"user_id", addressee.uid}, {"remark", "嗨"}}).status,
      400)
      << "friends already";

  // The unread count is one before listing and zero after it.
  EXPECT_EQ(api("contact-apply/unread-num", addressee, json::object()).json()["num"], 1);
  auto listed = items(api("contact-apply/list", addressee, json::object()));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["user_id"], applicant.uid);
  EXPECT_EQ(listed[0]["remark"], "我是新来的同事");
  EXPECT_TRUE(is_datetime(listed[0]["created_at"].get<std::string>()));
  EXPECT_EQ(api("contact-apply/unread-num", addressee, json::object()).json()["num"], 0)
      << "listing marks them seen";
  EXPECT_TRUE(items(api("contact-apply/list", bystander, json::object())).empty());

  auto apply = listed[0]["id"];
  // Neither a third user nor the applicant may accept or decline; every attempt gets 403.
  for (const auto* path : {"contact-apply/accept", "contact-apply/decline"}) {
    for (const auto& wrong : {bystander, applicant}) {
      auto reply = api(path, wrong, {{"apply_id", apply}, {"remark", "拒绝"}});
      EXPECT_EQ(reply.status, 403) << path << reply.body;
    }
  }
  // relation is still 1 while the application is pending.
  EXPECT_EQ(api("contact/detail", applicant, {{"user_id", addressee.uid}}).json()["relation"], 1);

  auto applicant_socket = listen(applicant);
  ASSERT_EQ(
      api("contact-apply/accept", addressee, {{"apply_id", apply}, {"remark", "新同事"}}).status,
      200);
  // Both sides get the conversation's first line live, each under the other's id.
  for (const auto& [socket, peer] :
       {std::pair<WsClient*, std::int64_t>{applicant_socket.get(), addressee.uid},
        std::pair<WsClient*, std::int64_t>{addressee_socket.get(), applicant.uid}}) {
    // Each side's first im.message is private (talk_mode 1), carries the other side's uid and has
    // msg_type 1000.
    auto line = socket->next_event("im.message", 2s);
    ASSERT_TRUE(line);
    EXPECT_EQ((*line)["payload"]["talk_mode"], 1);
    EXPECT_EQ((*line)["payload"]["to_from_id"], peer);
    EXPECT_EQ((*line)["payload"]["body"]["msg_type"], 1000);
  }
  // The new private conversation is listed for the applicant with one unread line.
  auto session = find_session(sessions(P(), applicant), 1, addressee.uid);
  ASSERT_FALSE(session.is_null()) << "the private conversation is listed for the applicant";
  EXPECT_EQ(session["unread_num"], 1);
  EXPECT_FALSE(find_session(sessions(P(), addressee), 1, applicant.uid).is_null());
  // The remark given when accepting becomes the addressee's remark for the applicant.
  EXPECT_EQ(api("contact/detail", addressee, {{"user_id", applicant.uid}}).json()["contact_remark"],
            "新同事");
  // Now that they are friends, the applicant can send a text message.
  auto hello =
      api("message/send", applicant,
          {{"type", "text"},
           {"talk_mode", 1},
           {"to_from_id", addressee.uid},
           {"body", {{"content", "你好"}, {"text", "你好"}, {"mentions", json::array()}}}});
  EXPECT_EQ(hello.status, 200) << hello.body;
  EXPECT_EQ(api("contact-apply/accept", addressee, {{"apply_id", apply}}).status, 400)
      << "answered once only";
}

TEST(ContactApplies, ADeclinedApplicationMayBeMadeAgain) {
  auto applicant = outsider(P());
  auto addressee = demo_user(3);
  ASSERT_EQ(api("contact-apply/create", applicant, {{"user_id", addressee.uid}, {"remark", "你好"}})
                .status,
            200);
  // The list holds only pending applications, so it is empty after the decline.
  auto apply = items(api("contact-apply/list", addressee, json::object()))[0]["id"];
  ASSERT_EQ(
      api("contact-apply/decline", addressee, {{"apply_id", apply}, {"remark", "拒绝"}}).status,
      200);
  EXPECT_TRUE(items(api("contact-apply/list", addressee, json::object())).empty());
  // Declining leaves the two users unrelated, with relation 1.
  EXPECT_EQ(api("contact/detail", applicant, {{"user_id", addressee.uid}}).json()["relation"], 1);
  // A declined application cannot be answered again, and an unknown id gives 404.
  EXPECT_EQ(api("contact-apply/decline", addressee, {{"apply_id", apply}}).status, 400);
  EXPECT_EQ(api("contact-apply/accept", addressee, {{"apply_id", 99999999}}).status, 404);
  // After a decline the same applicant may apply again.
  EXPECT_EQ(api("contact-apply/create", applicant, {{"user_id", addressee.uid}, {"remark", "再试"}})
                .status,
            200);
}

TEST(GroupApplies, ManagersDecideApplicationsToPublicGroups) {
  auto owner = demo_user(1);
  auto admin = demo_user(2);
  auto member = demo_user(4);  // 3 manages a demo group with a pending application
  auto applicant = outsider(P());
  // The owner creates the group with admin and member, then promotes admin with action 1.
  auto created =
      api("group/create", owner, {{"name", "公开群"}, {"user_ids", {admin.uid, member.uid}}});
  ASSERT_EQ(created.status, 200) << created.body;
  auto group = created.json()["group_id"].get<std::int64_t>();
  ASSERT_EQ(
      api("group/assign-admin", owner, {{"group_id", group}, {"user_id", admin.uid}, {"action", 1}})
          .status,
      200);
  auto ask = [&](const Signed& who, const std::string& remark) {
    return api("group-apply/create", who, {{"group_id", group}, {"remark", remark}});
  };
  // Applying is forbidden until the group is made public.
  EXPECT_EQ(ask(applicant, "想加入").status, 403) << "the group is not public yet";
  // An admin may make the group public, not only the owner.
  ASSERT_EQ(api("group/overt", admin, {{"group_id", group}, {"action", 1}}).status, 200);

  auto admin_socket = listen(admin);
  auto member_socket = listen(member);
  ASSERT_EQ(ask(applicant, "想加入").status, 200);
  // Only managers are told of the application; the member's socket stays quiet for 300 ms.
  EXPECT_TRUE(admin_socket->next_event("im.group.apply", 2s));
  EXPECT_FALSE(member_socket->next_event("im.group.apply", 300ms)) << "members do not decide";
  // Refused with 400: a second pending request, an existing member and an empty remark.
  EXPECT_EQ(ask(applicant, "再次申请").status, 400);
  EXPECT_EQ(ask(member, "我已经在群里").status, 400);
  EXPECT_EQ(ask(applicant, "").status, 400);

  // The owner has one unread application and the member has none.
  EXPECT_EQ(api("group-apply/unread-num", owner, json::object()).json()["num"], 1);
  EXPECT_EQ(api("group-apply/unread-num", member, json::object()).json()["num"], 0);
  // Neither a plain member nor the applicant may list the group's applications.
  EXPECT_EQ(api("group-apply/list", member, {{"group_id", group}}).status, 403);
  EXPECT_EQ(api("group-apply/list", applicant, {{"group_id", group}}).status, 403);
  // all lists across the groups the user manages and includes group_name, which the per-group list
  // leaves out.
  auto all = items(api("group-apply/all", owner, json::object()));
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["group_name"], "公开群");
  EXPECT_EQ(all[0]["remark"], "想加入");
  // Listing through all clears the owner's unread count.
  EXPECT_EQ(api("group-apply/unread-num", owner, json::object()).json()["num"], 0);
  auto listed = items(api("group-apply/list", admin, {{"group_id", group}}));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_FALSE(listed[0].contains("group_name"));
  auto apply = listed[0]["id"];

  for (const auto& wrong : {member, applicant}) {
    EXPECT_EQ(api("group-apply/agree", wrong, {{"apply_id", apply}}).status, 403);
    EXPECT_EQ(api("group-apply/decline", wrong, {{"apply_id", apply}, {"remark", "不"}}).status,
              403);
  }
  // The applicant is not a member yet.
  EXPECT_EQ(api("group/detail", applicant, {{"group_id", group}}).status, 403);

  // After agree, the member's socket receives a msg_type 1102 message.
  ASSERT_EQ(api("group-apply/agree", admin, {{"apply_id", apply}}).status, 200);
  auto joined = member_socket->next_event("im.message", 2s);
  ASSERT_TRUE(joined);
  EXPECT_EQ((*joined)["payload"]["body"]["msg_type"], 1102);
  // extra arrives as a JSON string, so it is parsed a second time. owner_id names the approver,
  // admin.
  auto extra = json::parse((*joined)["payload"]["body"]["extra"].get<std::string>());
  EXPECT_EQ(extra["owner_id"], admin.uid);
  EXPECT_EQ(extra["members"][0]["user_id"], applicant.uid);
  EXPECT_EQ(api("group/detail", applicant, {{"group_id", group}}).status, 200);
  // The new member gets a group conversation (talk_mode 2) for this group.
  EXPECT_FALSE(find_session(sessions(P(), applicant), 2, group).is_null());
  // The application has already been agreed, so the owner's second agree is a 400.
  EXPECT_EQ(api("group-apply/agree", owner, {{"apply_id", apply}}).status, 400);

  // A declined applicant stays out and may ask again.
  auto second = outsider(P());
  ASSERT_EQ(ask(second, "我也想").status, 200);
  auto second_apply = items(api("group-apply/list", owner, {{"group_id", group}}))[0]["id"];
  ASSERT_EQ(
      api("group-apply/decline", owner, {{"apply_id", second_apply}, {"remark", "人满了"}}).status,
      200);
  // The declined application is no longer listed.
  EXPECT_TRUE(items(api("group-apply/list", owner, {{"group_id", group}})).empty());
  EXPECT_EQ(api("group/detail", second, {{"group_id", group}}).status, 403);
  // A declined applicant may apply again.
  EXPECT_EQ(ask(second, "再试一次").status, 200);
}

TEST(DemoSeed, EveryContactListHasSomethingToShow) {
  auto li = demo_user(1);
  // The seeded data for demo user 1 holds exactly one friend application.
  auto friend_applies = items(api("contact-apply/list", li, json::object()));
  ASSERT_EQ(friend_applies.size(), 1u);
  EXPECT_EQ(friend_applies[0]["nickname"], "赵磊");
  auto groups = items(api("contact-group/list", li, json::object()));
  // The built-in group plus two seeded ones; the first seeded group holds two friends.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[1]["name"], "同事");
  EXPECT_EQ(groups[1]["count"], 2);
  EXPECT_EQ(groups[2]["name"], "球友");
  // Demo user 3 manages a seeded group with one pending application.
  auto group_applies = items(api("group-apply/all", demo_user(3), json::object()));
  ASSERT_EQ(group_applies.size(), 1u);
  EXPECT_EQ(group_applies[0]["group_name"], "周末羽毛球");
}

}  // namespace
}  // namespace quoril::test
