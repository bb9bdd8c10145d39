// Conversations against the real service on the seeded demo organization: the session
// list, history paging, revocation, and who may touch which conversation.
#include <gtest/gtest.h>

#include <set>

#include "shared_demo.hpp"

namespace quoril::test {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

// Relies on the seeded demo data, read as user 1. find_session picks an entry by talk mode (1 for
// a private peer, 2 for a group, as the request bodies show) and by id.
TEST(Sessions, TheSeededListIsAlive) {
  auto me = demo_user(1);
  auto items = sessions(P(), me);
  ASSERT_GE(items.size(), 6u);
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_TRUE(is_datetime(items[i]["updated_at"].get<std::string>()));
    if (i > 0) {
      // The JSON strings are compared as text, so newest-first order is checked by text order of
      // the timestamps.
      EXPECT_GE(items[i - 1]["updated_at"], items[i]["updated_at"]) << "newest first";
    }
  }
  auto product = find_session(items, 2, product_group());
  EXPECT_EQ(product["is_top"], 1);
  EXPECT_EQ(product["unread_num"], 2);
  EXPECT_EQ(product["msg_text"], "我这边也没问题");
  auto sport = find_session(items, 2, group_named(P(), me, "周末羽毛球"));
  EXPECT_EQ(sport["is_disturb"], 1);
  EXPECT_EQ(sport["unread_num"], 1);
  auto peer = find_session(items, 1, demo_user(4).uid);
  EXPECT_EQ(peer["name"], "刘洋");
  EXPECT_EQ(peer["unread_num"], 1);
  EXPECT_EQ(peer["msg_text"], "下午有空聊一下吗？");
  // In these replies the flags use 1 for set and 2 for not set, as the disturb checks in the next
  // test also show.
  EXPECT_EQ(peer["is_robot"], 2);
  for (int n : {2, 3, 5}) {
    EXPECT_FALSE(find_session(items, 1, demo_user(n).uid).is_null()) << n;
  }
}

TEST(Sessions, UsersChangeOnlyTheirOwnSessions) {
  auto me = demo_user(2);
  auto peer = demo_user(3).uid;
  json key{{"talk_mode", 1}, {"to_from_id", peer}};
  auto with = [&](json body, const char* name, int value) {
    body[name] = value;
    return body;
  };
  ASSERT_EQ(api("talk/session-disturb", me, with(key, "action", 1)).status, 200);
  EXPECT_EQ(find_session(sessions(P(), me), 1, peer)["is_disturb"], 1);
  // The peer's own session with user 2 stays unmuted, so muting is per viewer.
  EXPECT_EQ(find_session(sessions(P(), demo_user(3)), 1, me.uid)["is_disturb"], 2);
  // Muting is undone so later tests still see the seeded value.
  ASSERT_EQ(api("talk/session-disturb", me, with(key, "action", 2)).status, 200);

  ASSERT_EQ(api("talk/session-delete", me, key).status, 200);
  EXPECT_TRUE(find_session(sessions(P(), me), 1, peer).is_null());
  // After the delete, session-top answers 404 because the session no longer exists. Recreating it
  // brings back the summary and resets the unread count to 0.
  EXPECT_EQ(api("talk/session-top", me, with(key, "action", 1)).status, 404);
  auto created = api("talk/session-create", me, key);
  ASSERT_EQ(created.status, 200) << created.body;
  EXPECT_EQ(created.json()["name"], "张伟");
  EXPECT_EQ(created.json()["unread_num"], 0);
  EXPECT_EQ(created.json()["msg_text"], "好的，谢谢") << "the conversation keeps its summary";
  EXPECT_FALSE(find_session(sessions(P(), me), 1, peer).is_null());
  auto self = api("talk/session-create", me, {{"talk_mode", 1}, {"to_from_id", me.uid}});
  EXPECT_EQ(self.status, 200) << "the conversation with oneself";
}

TEST(History, PagesReachTheFirstMessageWithoutGapsOrRepeats) {
  auto reader = demo_user(3);
  // Strictly falling sequence numbers across every page rule out repeats. Fetching the same count
  // with pages of 30 and of 100 rules out page-size-dependent gaps.
  auto all = all_pages(P(), reader, 2, product_group(), 30);
  ASSERT_GE(all.size(), 300u);
  std::set<int> kinds;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i > 0) {
      ASSERT_LT(all[i]["sequence"], all[i - 1]["sequence"]) << i;
    }
    kinds.insert(all[i]["msg_type"].get<int>());
    EXPECT_TRUE(is_datetime(all[i]["send_time"].get<std::string>()));
    EXPECT_TRUE(json::parse(all[i]["extra"].get<std::string>()).is_object());
    EXPECT_TRUE(json::parse(all[i]["quote"].get<std::string>()).is_object());
    EXPECT_EQ(all[i]["msg_id"].get<std::string>().size(), 32u);
    EXPECT_EQ(all[i]["is_revoked"], 0);
  }
  for (int kind : {1, 2, 3, 6, 13, 1101, 1102}) {
    EXPECT_TRUE(kinds.contains(kind)) << kind;
  }
  EXPECT_EQ(all.back()["msg_type"], 1101) << "the group's first line";
  EXPECT_EQ(all_pages(P(), reader, 2, product_group(), 100).size(), all.size());
  // A limit of 100 is accepted and echoed back; 101 is refused below.
  EXPECT_EQ(records(P(), reader, 2, product_group(), 0, 100)["limit"], 100);

  // Deleting a message for oneself hides it from that reader only; a cursor that points at
  // it still continues where it was.
  auto boundary = all[59];
  // This deletion is permanent for reader 3, so later tests see one message fewer for that reader.
  auto removed = api("message/delete", reader,
                     {{"talk_mode", 2},
                      {"to_from_id", product_group()},
                      {"msg_ids", json::array({boundary["msg_id"]})}});
  ASSERT_EQ(removed.status, 200) << removed.body;
  auto after = records(P(), reader, 2, product_group(), boundary["sequence"], 30);
  EXPECT_EQ(after["items"][0]["msg_id"], all[60]["msg_id"]);
  auto again = all_pages(P(), reader, 2, product_group(), 30);
  ASSERT_EQ(again.size(), all.size() - 1);
  EXPECT_EQ(again[59]["msg_id"], all[60]["msg_id"]);
  // User 4, starting after all[58] with limit 1, still gets the deleted message.
  auto other = records(P(), demo_user(4), 2, product_group(), all[58]["sequence"], 1);
  EXPECT_EQ(other["items"][0]["msg_id"], boundary["msg_id"]) << "still there for others";
}

TEST(History, RevokingIsRefusedForOthersAndForOldMessages) {
  auto author = demo_user(1);
  auto page = records(P(), author, 2, product_group(), 0, 100)["items"];
  json own, foreign;
  for (const auto& item : page) {
    (item["from_id"] == author.uid ? own : foreign) = item;
  }
  ASSERT_FALSE(own.is_null());
  ASSERT_FALSE(foreign.is_null());
  auto revoke = [&](const json& item) {
    return api("message/revoke", author,
               {{"talk_mode", 2}, {"to_from_id", product_group()}, {"msg_id", item["msg_id"]}});
  };
  // Another user's message gets 403. The author's own seeded message gets 400, because it is older
  // than the revoke window.
  auto others = revoke(foreign);
  EXPECT_EQ(others.status, 403);
  EXPECT_EQ(others.json()["message"], "只能撤回自己发送的消息");
  auto old = revoke(own);
  EXPECT_EQ(old.status, 400);
  EXPECT_EQ(old.json()["message"], "发送超过2分钟的消息不能撤回");
}

TEST(Access, NobodyReadsOrChangesAConversationHeIsNotIn) {
  // outsider gives an account in none of the seeded conversations.
  auto stranger = outsider(P());
  auto first = demo_user(1);
  auto second = demo_user(2);
  auto private_message =
      records(P(), first, 1, second.uid, 0, 1)["items"][0]["msg_id"].get<std::string>();
  auto group_message =
      records(P(), first, 2, product_group(), 0, 1)["items"][0]["msg_id"].get<std::string>();
  auto group = product_group();
  json in_group{{"talk_mode", 2}, {"to_from_id", group}};
  auto with = [](json body, const char* name, json value) {
    body[name] = std::move(value);
    return body;
  };
  struct Case {
    std::string path;
    json body;
    int status;
  };
  // 403 where the target exists but the stranger is not a member. 404 where the stranger has no
  // such session or contact, the id is unknown, or a message is named from the stranger's own
  // conversation with user 1.
  const std::vector<Case> cases{
      {"message/records", in_group, 403},
      {"message/revoke", with(in_group, "msg_id", group_message), 403},
      {"message/delete", with(in_group, "msg_ids", json::array({group_message})), 403},
      {"talk/session-create", in_group, 403},
      {"talk/session-create", {{"talk_mode", 1}, {"to_from_id", first.uid}}, 403},
      {"talk/session-top", with(in_group, "action", 1), 404},
      {"talk/session-disturb", with(in_group, "action", 1), 404},
      {"talk/session-delete", in_group, 404},
      {"talk/session-clear-unread-num", in_group, 404},
      {"group/detail", {{"group_id", group}}, 403},
      {"group/member-list", {{"group_id", group}}, 403},
      {"group/secede", {{"group_id", group}}, 403},
      {"group/detail", {{"group_id", 999999}}, 404},
      {"contact/online-status", {{"user_id", first.uid}}, 403},
      {"contact/edit-remark", {{"user_id", first.uid}, {"remark", "x"}}, 404},
      {"contact/delete", {{"user_id", first.uid}}, 404},
      {"message/records", {{"talk_mode", 1}, {"to_from_id", 999999}}, 404},
      // A message of the conversation between 1 and 2, named from the stranger's own
      // conversation with 1.
      {"message/revoke",
       {{"talk_mode", 1}, {"to_from_id", first.uid}, {"msg_id", private_message}},
       404},
      {"message/delete",
       {{"talk_mode", 1}, {"to_from_id", first.uid}, {"msg_ids", json::array({private_message})}},
       404},
  };
  for (const auto& c : cases) {
    auto reply = api(c.path, stranger, c.body);
    // Every refusal must carry a non-empty message and no items.
    EXPECT_EQ(reply.status, c.status) << c.path << " " << c.body.dump() << " → " << reply.body;
    EXPECT_FALSE(reply.json().contains("items")) << c.path;
    EXPECT_FALSE(reply.json()["message"].get<std::string>().empty()) << c.path;
  }
  // The stranger's own conversation with user 1 can be read but is empty. The group's newest
  // message is unchanged for its members.
  auto own = records(P(), stranger, 1, first.uid, 0, 30);
  EXPECT_TRUE(own["items"].empty()) << "his own, empty conversation with user 1";
  EXPECT_EQ(records(P(), first, 2, group, 0, 1)["items"][0]["msg_id"], group_message)
      << "nothing changed for the members";
}

TEST(Access, BadInputIsRefusedNamingTheField) {
  auto me = demo_user(1);
  auto group = product_group();
  struct Case {
    std::string path;
    json body;
    std::string field;
  };
  // Covers missing fields, out-of-range values (talk_mode 3, limit 0 or 101, negative numbers, id
  // 0), wrong types (string, fraction, boolean) and numbers too large for an id (1e30, the largest
  // uint64). Each must get 400 with the field's name in the message.
  const std::vector<Case> cases{
      {"message/records", {{"to_from_id", group}}, "talk_mode"},
      {"message/records", {{"talk_mode", 3}, {"to_from_id", group}}, "talk_mode"},
      {"message/records", {{"talk_mode", "2"}, {"to_from_id", group}}, "talk_mode"},
      {"message/records", {{"talk_mode", 2}}, "to_from_id"},
      {"message/records", {{"talk_mode", 2}, {"to_from_id", -5}}, "to_from_id"},
      {"message/records", {{"talk_mode", 2}, {"to_from_id", 1.5}}, "to_from_id"},
      {"message/records", {{"talk_mode", 2}, {"to_from_id", 1e30}}, "to_from_id"},
      {"message/records",
       {{"talk_mode", 2}, {"to_from_id", std::numeric_limits<std::uint64_t>::max()}},
       "to_from_id"},
      {"message/records", {{"talk_mode", 2}, {"to_from_id", group}, {"cursor", -1}}, "cursor"},
      {"message/records", {{"talk_mode", 2}, {"to_from_id", group}, {"cursor", "abc"}}, "cursor"},
      {"message/records", {{"talk_mode", 2}, {"to_from_id", group}, {"limit", 0}}, "limit"},
      {"message/records", {{"talk_mode", 2}, {"to_from_id", group}, {"limit", 101}}, "limit"},
      {"message/revoke", {{"talk_mode", 2}, {"to_from_id", group}}, "msg_id"},
      {"message/delete", {{"talk_mode", 2}, {"to_from_id", group}, {"msg_ids", "x"}}, "msg_ids"},
      {"message/delete",
       {{"talk_mode", 2}, {"to_from_id", group}, {"msg_ids", json::array()}},
       "msg_ids"},
      {"message/delete",
       {{"talk_mode", 2}, {"to_from_id", group}, {"msg_ids", json::array({1})}},
       "msg_ids"},
      {"talk/session-top", {{"talk_mode", 2}, {"to_from_id", group}}, "action"},
      {"talk/session-disturb", {{"talk_mode", 2}, {"to_from_id", group}, {"action", 0}}, "action"},
      {"contact/detail", json::object(), "user_id"},
      {"contact/edit-remark", {{"user_id", me.uid}}, "remark"},
      {"group/detail", {{"group_id", 0}}, "group_id"},
      {"contact/online-status", {{"user_id", true}}, "user_id"},
  };
  for (const auto& c : cases) {
    auto reply = api(c.path, me, c.body);
    EXPECT_EQ(reply.status, 400) << c.path << " " << c.body.dump() << " → " << reply.body;
    EXPECT_NE(reply.json()["message"].get<std::string>().find(c.field), std::string::npos)
        << c.path << " " << c.body.dump() << " → " << reply.body;
  }
  // 63 ASCII bytes, the byte length of 21 three-byte UTF-8 characters, is refused as a remark.
  auto too_long = api("contact/edit-remark", me,
                      {{"user_id", demo_user(2).uid}, {"remark", std::string(21 * 3, 'x')}});
  EXPECT_EQ(too_long.status, 400);
  // A deleted message list is refused whole when one id is not in the conversation.
  auto real = records(P(), me, 2, group, 0, 1)["items"][0]["msg_id"];
  EXPECT_EQ(api("message/delete", me,
                {{"talk_mode", 2}, {"to_from_id", group}, {"msg_ids", json::array({real, "nope"})}})
                .status,
            404);
  EXPECT_EQ(records(P(), me, 2, group, 0, 1)["items"][0]["msg_id"], real);
}

}  // namespace
}  // namespace quoril::test
