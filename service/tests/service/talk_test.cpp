// Conversations against the real service: sessions, history, revocation, contacts and groups,
// on the seeded demo organization.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "accounts.hpp"
#include "client.hpp"
#include "service_process.hpp"

namespace quoril::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

SharedService& shared = share_service(test_args());

struct Signed {
  std::string token;
  std::int64_t uid;
};

Signed demo_user(std::uint16_t port, int n) {
  auto token = sign_in(port, "1380000000" + std::to_string(n), kDemoPassword);
  return {token, uid_of(port, token)};
}

std::uint16_t P() {
  return shared.process().port();
}

Signed demo_user(int n) {
  return demo_user(shared.process().port(), n);
}

// A registered user with no friends and no groups.
Signed outsider() {
  static int next = 0;
  auto port = shared.process().port();
  auto token =
      register_account(port, "1371111" + std::to_string(1000 + ++next), "路人", "pw-123456");
  return {token, uid_of(port, token)};
}

HttpReply api(std::uint16_t port, const std::string& path, const Signed& user, const json& body) {
  return post_json(port, "/api/v1/" + path, body, user.token);
}

HttpReply api(const std::string& path, const Signed& user, const json& body) {
  return api(shared.process().port(), path, user, body);
}

json sessions(std::uint16_t port, const Signed& user) {
  auto reply = api(port, "talk/session-list", user, json::object());
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json()["items"];
}

json find_session(const json& items, int talk_mode, std::int64_t to_from_id) {
  for (const auto& item : items) {
    if (item["talk_mode"] == talk_mode && item["to_from_id"] == to_from_id) {
      return item;
    }
  }
  return nullptr;
}

std::int64_t group_named(std::uint16_t port, const Signed& user, const std::string& name) {
  for (const auto& item : sessions(port, user)) {
    if (item["talk_mode"] == 2 && item["name"] == name) {
      return item["to_from_id"];
    }
  }
  ADD_FAILURE() << "no group " << name;
  return 0;
}

std::int64_t product_group() {
  static auto id = group_named(shared.process().port(), demo_user(1), "产品研发群");
  return id;
}

json records(std::uint16_t port, const Signed& user, int talk_mode, std::int64_t to_from_id,
             std::int64_t cursor, int limit) {
  auto reply = api(
      port, "message/records", user,
      {{"talk_mode", talk_mode}, {"to_from_id", to_from_id}, {"cursor", cursor}, {"limit", limit}});
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json();
}

// Every message of the conversation the user sees, newest first, in pages of `limit`.
std::vector<json> all_pages(std::uint16_t port, const Signed& user, int talk_mode,
                            std::int64_t to_from_id, int limit) {
  std::int64_t cursor = 0;
  std::vector<json> all;
  for (int guard = 0; guard < 1000; ++guard) {
    auto page = records(port, user, talk_mode, to_from_id, cursor, limit);
    for (const auto& item : page["items"]) {
      all.push_back(item);
    }
    if (page["items"].size() < static_cast<std::size_t>(limit)) {
      EXPECT_EQ(page["cursor"], page["items"].empty() ? json(cursor) : all.back()["sequence"]);
      return all;
    }
    EXPECT_EQ(page["cursor"], all.back()["sequence"]);
    cursor = page["cursor"];
  }
  ADD_FAILURE() << "paging never ended";
  return all;
}

const std::regex kDateTime(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");

TEST(Sessions, TheSeededListIsAlive) {
  auto me = demo_user(1);
  auto items = sessions(shared.process().port(), me);
  ASSERT_GE(items.size(), 6u);
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_TRUE(std::regex_match(items[i]["updated_at"].get<std::string>(), kDateTime));
    if (i > 0) {
      EXPECT_GE(items[i - 1]["updated_at"], items[i]["updated_at"]) << "newest first";
    }
  }
  auto product = find_session(items, 2, product_group());
  EXPECT_EQ(product["is_top"], 1);
  EXPECT_EQ(product["unread_num"], 2);
  EXPECT_EQ(product["msg_text"], "我这边也没问题");
  auto sport = find_session(items, 2, group_named(shared.process().port(), me, "周末羽毛球"));
  EXPECT_EQ(sport["is_disturb"], 1);
  EXPECT_EQ(sport["unread_num"], 1);
  auto peer = find_session(items, 1, demo_user(4).uid);
  EXPECT_EQ(peer["name"], "刘洋");
  EXPECT_EQ(peer["unread_num"], 1);
  EXPECT_EQ(peer["msg_text"], "下午有空聊一下吗？");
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
  EXPECT_EQ(find_session(sessions(shared.process().port(), me), 1, peer)["is_disturb"], 1);
  EXPECT_EQ(find_session(sessions(shared.process().port(), demo_user(3)), 1, me.uid)["is_disturb"],
            2);
  ASSERT_EQ(api("talk/session-disturb", me, with(key, "action", 2)).status, 200);

  ASSERT_EQ(api("talk/session-delete", me, key).status, 200);
  EXPECT_TRUE(find_session(sessions(shared.process().port(), me), 1, peer).is_null());
  EXPECT_EQ(api("talk/session-top", me, with(key, "action", 1)).status, 404);
  auto created = api("talk/session-create", me, key);
  ASSERT_EQ(created.status, 200) << created.body;
  EXPECT_EQ(created.json()["name"], "张伟");
  EXPECT_EQ(created.json()["unread_num"], 0);
  EXPECT_EQ(created.json()["msg_text"], "好的，谢谢") << "the conversation keeps its summary";
  EXPECT_FALSE(find_session(sessions(shared.process().port(), me), 1, peer).is_null());
  auto self = api("talk/session-create", me, {{"talk_mode", 1}, {"to_from_id", me.uid}});
  EXPECT_EQ(self.status, 200) << "the conversation with oneself";
}

TEST(History, PagesReachTheFirstMessageWithoutGapsOrRepeats) {
  auto reader = demo_user(3);
  auto all = all_pages(P(), reader, 2, product_group(), 30);
  ASSERT_GE(all.size(), 300u);
  std::set<int> kinds;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i > 0) {
      ASSERT_LT(all[i]["sequence"], all[i - 1]["sequence"]) << i;
    }
    kinds.insert(all[i]["msg_type"].get<int>());
    EXPECT_TRUE(std::regex_match(all[i]["send_time"].get<std::string>(), kDateTime));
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
  EXPECT_EQ(records(P(), reader, 2, product_group(), 0, 100)["limit"], 100);

  // Deleting a message for oneself hides it from that reader only; a cursor that points at
  // it still continues where it was.
  auto boundary = all[59];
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
  auto others = revoke(foreign);
  EXPECT_EQ(others.status, 403);
  EXPECT_EQ(others.json()["message"], "只能撤回自己发送的消息");
  auto old = revoke(own);
  EXPECT_EQ(old.status, 400);
  EXPECT_EQ(old.json()["message"], "发送超过2分钟的消息不能撤回");
}

TEST(Access, NobodyReadsOrChangesAConversationHeIsNotIn) {
  auto stranger = outsider();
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
    EXPECT_EQ(reply.status, c.status) << c.path << " " << c.body.dump() << " → " << reply.body;
    EXPECT_FALSE(reply.json().contains("items")) << c.path;
    EXPECT_FALSE(reply.json()["message"].get<std::string>().empty()) << c.path;
  }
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

TEST(Contacts, DetailRemarkAndPresenceFollowTheRelation) {
  auto me = demo_user(1);
  auto friend_ = demo_user(5);
  auto stranger = outsider();
  auto detail = [](const Signed& who, std::int64_t user_id) {
    auto reply = api("contact/detail", who, {{"user_id", user_id}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json();
  };
  auto seen = detail(me, friend_.uid);
  EXPECT_EQ(seen["relation"], 2);
  EXPECT_EQ(seen["nickname"], "陈静");
  EXPECT_EQ(seen["mobile"], "13800000005");
  EXPECT_EQ(detail(me, me.uid)["relation"], 3);
  auto from_outside = detail(stranger, me.uid);
  EXPECT_EQ(from_outside["relation"], 1);
  EXPECT_EQ(from_outside["nickname"], "李明");
  EXPECT_EQ(from_outside["mobile"], "") << "strangers do not learn the mobile";

  ASSERT_EQ(api("contact/edit-remark", me, {{"user_id", friend_.uid}, {"remark", " 小陈 "}}).status,
            200);
  EXPECT_EQ(detail(me, friend_.uid)["contact_remark"], "小陈");
  EXPECT_EQ(find_session(sessions(shared.process().port(), me), 1, friend_.uid)["remark"], "小陈");
  EXPECT_EQ(detail(friend_, me.uid)["contact_remark"], "") << "a remark is one-sided";
  ASSERT_EQ(api("contact/edit-remark", me, {{"user_id", friend_.uid}, {"remark", ""}}).status, 200);
  EXPECT_EQ(detail(me, friend_.uid)["contact_remark"], "");

  auto socket =
      WsClient::connect(shared.process().port(), "/wss/default.io?token=" + friend_.token);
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
  EXPECT_TRUE(std::regex_match(group["notice"]["updated_at"].get<std::string>(), kDateTime));
  EXPECT_EQ(api("group/detail", member, {{"group_id", product_group()}}).json()["is_manager"],
            false);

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
  ServiceProcess own(test_args());
  auto port = own.port();
  auto owner = demo_user(port, 1);
  auto leaver = demo_user(port, 4);
  auto group = group_named(port, owner, "产品研发群");

  auto refused = api(port, "group/secede", owner, {{"group_id", group}});
  EXPECT_EQ(refused.status, 400);
  EXPECT_NE(refused.json()["message"].get<std::string>().find("转让群主"), std::string::npos);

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
  auto extra = json::parse(payload["body"]["extra"].get<std::string>());
  EXPECT_EQ(extra["owner_id"], leaver.uid);
  EXPECT_EQ(extra["owner_name"], "刘洋");

  EXPECT_TRUE(find_session(sessions(port, leaver), 2, group).is_null());
  EXPECT_EQ(api(port, "message/records", leaver, {{"talk_mode", 2}, {"to_from_id", group}}).status,
            403);
  auto newest = api(port, "message/records", owner, {{"talk_mode", 2}, {"to_from_id", group}});
  EXPECT_EQ(newest.json()["items"][0]["msg_type"], 1103);
  EXPECT_EQ(find_session(sessions(port, owner), 2, group)["msg_text"], "[退出群消息]");
  EXPECT_EQ(api(port, "group/member-list", owner, {{"group_id", group}}).json()["items"].size(),
            4u);
  EXPECT_EQ(api(port, "group/secede", leaver, {{"group_id", group}}).status, 403);

  auto other = demo_user(port, 5);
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

TEST(Leaving, RestartingDoesNotSeedAgain) {
  ServiceProcess own(test_args());
  auto count = [&] {
    auto me = demo_user(own.port(), 3);
    auto group = group_named(own.port(), me, "产品研发群");
    return std::pair{sessions(own.port(), me).size(),
                     all_pages(own.port(), me, 2, group, 100).size()};
  };
  auto before = count();
  EXPECT_EQ(before.first, 6u) << "four friends and two groups";
  own.stop();
  own.start();
  EXPECT_EQ(count(), before);
}

}  // namespace
}  // namespace quoril::test
