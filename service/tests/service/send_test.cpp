// Sending against the real service on the seeded demo organization: what is stored, who gets
// it live and under which conversation id, retries of one client message id, the refusals
// (as the wrong user), presence notices and sockets that cannot keep up.
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>
#include <tuple>

#include "raw_socket.hpp"
#include "shared_demo.hpp"
#include "store/shared_db.hpp"

namespace quoril::test {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

// Each call yields a distinct 32-digit lower-case hex string from one counter shared by the whole
// test process. Ids therefore do not repeat across tests, or across the services that some tests
// start.
std::string fresh_msg_id() {
  static int next = 0;
  char id[33];
  std::snprintf(id, sizeof id, "%032x", 0xabc000 + ++next);
  return id;
}

// The default msg_id is evaluated on each call, so every request gets a new id unless one is
// passed in, as the retry tests do.
json text_request(int talk_mode, std::int64_t to, const std::string& text,
                  const std::string& msg_id = fresh_msg_id()) {
  return {{"type", "text"},
          {"talk_mode", talk_mode},
          {"to_from_id", to},
          {"msg_id", msg_id},
          {"quote_id", ""},
          {"body", {{"content", text}, {"text", text}, {"mentions", json::array()}}}};
}

// The test fails unless the upgrade answers 101 and a connect event arrives within two seconds.
// Whatever connect returned, possibly null, is handed back.
std::unique_ptr<WsClient> open_socket(std::uint16_t port, const Signed& user) {
  auto [client, status] = WsClient::connect(port, "/wss/default.io?token=" + user.token);
  EXPECT_EQ(status, 101);
  if (client) {
    EXPECT_TRUE(client->next_event("connect", 2s));
  }
  return std::move(client);
}

// The payload of the next im.message on the socket (null when none came).
json next_message(WsClient& socket, std::chrono::milliseconds timeout = 2s) {
  auto frame = socket.next_event("im.message", timeout);
  return frame ? (*frame)["payload"] : json();
}

// Prefers the JSON message field and falls back to the raw body, so refusal texts can be checked
// either way.
std::string message_of(const HttpReply& reply) {
  auto body = reply.json();
  return body.contains("message") ? body["message"].get<std::string>() : reply.body;
}

// Changes the database of a running service directly: group mutes and dismissal have no
// endpoint of their own here.
void change_db(const ServiceProcess& service, const std::string& sql, std::int64_t a,
               std::int64_t b = 0) {
  auto db = open_database(service.database());
  auto stmt = db->prepare(sql);
  stmt.bind(1, a);
  if (b != 0) {
    stmt.bind(2, b);
  }
  stmt.run();
}

TEST(Send, PrivateTextIsStoredEscapedAndReachesEverySocketOfBothSides) {
  auto me = demo_user(1);
  auto peer = demo_user(5);
  auto bystander = demo_user(3);
  auto mine = open_socket(P(), me);
  auto my_other = open_socket(P(), me);
  auto theirs = open_socket(P(), peer);
  auto elsewhere = open_socket(P(), bystander);

  // The checks below show the leading space and trailing newline dropped, with the markup kept raw
  // in text but escaped in content.
  auto reply = api("message/send", me, text_request(1, peer.uid, " <b>\"一\" & '二'</b>\n"));
  ASSERT_EQ(reply.status, 200) << reply.body;
  auto record = reply.json();
  EXPECT_EQ(record["msg_type"], 1);
  EXPECT_EQ(record["from_id"], me.uid);
  EXPECT_EQ(record["nickname"], "李明");
  EXPECT_EQ(record["is_revoked"], 0);
  EXPECT_TRUE(is_datetime(record["send_time"]));
  auto extra = json::parse(record["extra"].get<std::string>());
  EXPECT_EQ(extra["content"], "&lt;b&gt;&#34;一&#34; &amp; &#39;二&#39;&lt;/b&gt;");
  EXPECT_EQ(extra["text"], "<b>\"一\" & '二'</b>");

  // Both of the sender's sockets and the peer's socket get the same echo.
  for (auto* socket : {mine.get(), my_other.get(), theirs.get()}) {
    auto event = next_message(*socket);
    ASSERT_FALSE(event.is_null());
    EXPECT_EQ(event["talk_mode"], 1);
    EXPECT_EQ(event["from_id"], me.uid);
    EXPECT_EQ(event["body"], record) << "the echo is the stored record";
    EXPECT_EQ(event["to_from_id"], socket == theirs.get() ? me.uid : peer.uid)
        << "each side under the id it names the conversation by";
  }
  // A user outside the conversation hears nothing within 300 ms.
  EXPECT_TRUE(next_message(*elsewhere, 300ms).is_null());

  // The peer's newest record equals the send reply, and the session preview shows the escaped
  // content.
  EXPECT_EQ(records(P(), peer, 1, me.uid, 0, 1)["items"][0], record);
  auto session = find_session(sessions(P(), peer), 1, me.uid);
  EXPECT_EQ(session["msg_text"], extra["content"]);
  EXPECT_GE(session["unread_num"], 1);
  // Sending does not count as unread in the sender's own session.
  EXPECT_EQ(find_session(sessions(P(), me), 1, peer.uid)["unread_num"], 0);
}

TEST(Send, GroupMessageWithAQuoteReachesEveryMemberOnce) {
  auto author = demo_user(3);
  auto owner = demo_user(1);
  auto outside = outsider(P());
  auto group = product_group();
  auto owners = open_socket(P(), owner);
  auto authors = open_socket(P(), author);
  auto outsiders = open_socket(P(), outside);

  auto quoted = api("message/send", owner, text_request(2, group, "周四发布"));
  ASSERT_EQ(quoted.status, 200) << quoted.body;
  auto quoted_id = quoted.json()["msg_id"].get<std::string>();
  // Drain the quoted message's events so the reads below see the mixed message.
  next_message(*owners);
  next_message(*authors);

  json mixed{{"type", "mixed"},
             {"talk_mode", 2},
             {"to_from_id", group},
             {"msg_id", fresh_msg_id()},
             {"quote_id", quoted_id},
             {"body",
              {{"items",
                {{{"type", 1}, {"content", "收到，截图如下"}},
                 {{"type", 3}, {"content", "/files/shot_640x480.png"}}}}}}};
  auto reply = api("message/send", author, mixed);
  ASSERT_EQ(reply.status, 200) << reply.body;
  auto quote = json::parse(reply.json()["quote"].get<std::string>());
  // The quote holds a copy of the quoted message's id, type, sender nickname and text.
  EXPECT_EQ(quote, (json{{"quote_id", quoted_id},
                         {"msg_type", 1},
                         {"nickname", "李明"},
                         {"content", "周四发布"}}));
  for (auto* socket : {owners.get(), authors.get()}) {
    auto event = next_message(*socket);
    ASSERT_FALSE(event.is_null());
    EXPECT_EQ(event["talk_mode"], 2);
    EXPECT_EQ(event["to_from_id"], group);
    EXPECT_EQ(event["body"]["msg_type"], 12);
    EXPECT_EQ(event["body"]["quote"], reply.json()["quote"]);
    EXPECT_TRUE(next_message(*socket, 300ms).is_null()) << "once per socket";
  }
  EXPECT_TRUE(next_message(*outsiders, 100ms).is_null());

  // Revoking the quoted message takes its text out of the answers as well.
  ASSERT_EQ(
      api("message/revoke", owner, {{"talk_mode", 2}, {"to_from_id", group}, {"msg_id", quoted_id}})
          .status,
      200);
  // The answer is the newest record; its stored quote now shows the revoked notice instead of the
  // text.
  auto answer = records(P(), author, 2, group, 0, 2)["items"][0];
  EXPECT_EQ(json::parse(answer["quote"].get<std::string>())["content"], "此消息已被撤回");

  mixed["msg_id"] = fresh_msg_id();
  mixed["quote_id"] = "no-such-message";
  // A quote_id that names no message is refused.
  EXPECT_EQ(api("message/send", author, mixed).status, 400);
}

TEST(Send, OneClientMessageIdStoresOneMessageHoweverOftenItArrives) {
  auto me = demo_user(2);
  auto peer = demo_user(4);
  auto watching = open_socket(P(), peer);
  auto request = text_request(1, peer.uid, "只应出现一次");

  auto first = api("message/send", me, request);
  ASSERT_EQ(first.status, 200) << first.body;
  // Same id, different content: the retry must not store a second message.
  request["body"]["content"] = "重试时内容不同也不会再存一份";
  auto again = api("message/send", me, request);
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(again.json(), first.json()) << "the retry is answered with the stored message";

  // The same send, many times at once (a retry racing its original).
  auto racing = text_request(1, peer.uid, "并发重试");
  std::vector<std::future<HttpReply>> replies;
  // Eight concurrent sends of one request; the threads share racing by reference and only read it.
  for (int i = 0; i < 8; ++i) {
    replies.push_back(
        std::async(std::launch::async, [&] { return api("message/send", me, racing); }));
  }
  std::set<std::int64_t> sequences;
  for (auto& reply : replies) {
    auto got = reply.get();
    ASSERT_EQ(got.status, 200) << got.body;
    sequences.insert(got.json()["sequence"].get<std::int64_t>());
  }
  // Every reply names the same sequence, so one message was stored.
  EXPECT_EQ(sequences.size(), 1u);

  // The newest three records are the racing send, the first send and something older, so neither
  // id was stored twice.
  auto newest = records(P(), peer, 1, me.uid, 0, 3)["items"];
  EXPECT_EQ(newest[0]["msg_id"], racing["msg_id"]);
  EXPECT_EQ(newest[1]["msg_id"], request["msg_id"]);
  EXPECT_NE(newest[2]["msg_id"], request["msg_id"]);
  // The peer's socket sees each stored message once, in sending order.
  EXPECT_EQ(next_message(*watching)["body"]["msg_id"], request["msg_id"]);
  EXPECT_EQ(next_message(*watching)["body"]["msg_id"], racing["msg_id"]);
  EXPECT_TRUE(next_message(*watching, 300ms).is_null()) << "each delivered once";

  // In a group another member cannot take over someone's id.
  auto group = product_group();
  auto mine = text_request(2, group, "我的编号");
  ASSERT_EQ(api("message/send", me, mine).status, 200);
  mine["body"]["content"] = "冒用编号";
  // Reusing another member's id in the group is a conflict, not a retry.
  EXPECT_EQ(api("message/send", demo_user(3), mine).status, 409);
}

TEST(Send, CodeLocationAndCardAreStoredWithTheirBodyAndDelivered) {
  auto me = demo_user(2);
  auto peer = demo_user(3);
  auto theirs = open_socket(P(), peer);
  auto request = [&](const std::string& type, const json& body) {
    return json{{"type", type},
                {"talk_mode", 1},
                {"to_from_id", peer.uid},
                {"msg_id", fresh_msg_id()},
                {"body", body}};
  };
  // Each case gives the request type, the body, the msg_type expected back and the extra expected
  // in the record. The card's extra is filled in with user 4's nickname and an empty avatar.
  const std::vector<std::tuple<std::string, json, int, json>> cases{
      {"code",
       {{"lang", "go"}, {"code", "<b>fmt.Println(\"a\")</b>"}},
       2,
       {{"lang", "go"}, {"code", "<b>fmt.Println(\"a\")</b>"}}},
      {"location",
       {{"latitude", 31.23}, {"longitude", 121.47}, {"description", "人民广场"}},
       7,
       {{"latitude", 31.23}, {"longitude", 121.47}, {"description", "人民广场"}}},
      {"card",
       {{"user_id", demo_user(4).uid}},
       8,
       {{"user_id", demo_user(4).uid}, {"nickname", "刘洋"}, {"avatar", ""}}},
  };
  for (const auto& [type, body, kind, extra] : cases) {
    auto reply = api("message/send", me, request(type, body));
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json()["msg_type"], kind);
    EXPECT_EQ(json::parse(reply.json()["extra"].get<std::string>()), extra) << type;
    auto live = next_message(*theirs);
    // Each accepted message also reaches the peer's socket.
    EXPECT_EQ(live["body"]["msg_id"], reply.json()["msg_id"]) << type;
  }
  // A card shows only someone the sender knows: not a stranger, not a made-up number.
  auto stranger = outsider(P());
  // A user with no tie to the sender and an id with no user behind it are both refused, with a
  // text naming the card (名片).
  for (auto user_id : {stranger.uid, std::int64_t{987654321}}) {
    auto refused = api("message/send", me, request("card", {{"user_id", user_id}}));
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(message_of(refused).find("名片"), std::string::npos) << refused.body;
  }
}

// Reads every page of the seeded demonstration group; the set of msg_type values found must equal
// this list exactly.
TEST(Seed, TheKindsGroupHoldsEveryKindTheViewDraws) {
  auto me = demo_user(1);
  auto group = group_named(P(), me, "消息类型一览");
  std::set<int> kinds;
  bool escaped = false;
  for (const auto& record : all_pages(P(), me, 2, group, 30)) {
    kinds.insert(record["msg_type"].get<int>());
    auto extra = json::parse(record["extra"].get<std::string>());
    // escaped reflects the last text record that holds raw <b>: its stored content must hold the
    // escaped form.
    if (record["msg_type"] == 1 && extra.value("text", "").find("<b>") != std::string::npos) {
      escaped = extra["content"].get<std::string>().find("&lt;b&gt;") != std::string::npos;
    }
  }
  EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 6, 7, 8, 9, 10, 12, 13, 1000, 1101, 1102, 1104, 1107,
                                  1108, 1109, 1110}));
  EXPECT_TRUE(escaped) << "text content is stored escaped, as the send path stores it";
  // The seed's sound file is served and starts with a RIFF header.
  auto sound = http_request(P(), "GET", "/files/demo/chime.wav");
  EXPECT_EQ(sound.status, 200);
  EXPECT_EQ(sound.body.substr(0, 4), "RIFF");
}

TEST(Send, BadRequestsAreRefusedWithAClearText) {
  auto me = demo_user(1);
  auto peer = demo_user(2);
  auto base = text_request(1, peer.uid, "你好");
  // Copies the valid base and breaks one field. A fresh msg_id each time keeps an earlier stored
  // send from being answered as a retry.
  auto with = [&](const std::string& key, const json& value) {
    auto request = base;
    request["msg_id"] = fresh_msg_id();
    request[key] = value;
    return request;
  };
  // Each pair is a request and a piece of text that its refusal message must contain.
  const std::vector<std::pair<json, std::string>> cases{
      {with("type", "teleport"), "不支持的消息类型"},
      {with("type", 1), "type"},
      {with("body", nullptr), "body"},
      {with("body", "你好"), "body"},
      {with("body", {{"content", ""}}), "不能为空"},
      {with("body", {{"content", std::string(1025, 'x')}}), "发送内容超长"},
      {with("msg_id", "../../x"), "msg_id"},
      {with("msg_id", std::string(65, 'a')), "msg_id"},
      {with("talk_mode", 3), "talk_mode"},
      {with("to_from_id", 0), "to_from_id"},
  };
  for (const auto& [request, text] : cases) {
    auto reply = api("message/send", me, request);
    EXPECT_EQ(reply.status, 400) << request.dump();
    EXPECT_NE(message_of(reply).find(text), std::string::npos) << reply.body;
  }
  auto huge = base;
  // A 2 MiB body is refused as too large (413).
  huge["body"]["content"] = std::string(2 * 1024 * 1024, 'x');
  auto too_big = api("message/send", me, huge);
  EXPECT_EQ(too_big.status, 413);
  EXPECT_NE(message_of(too_big).find("请求体过大"), std::string::npos);
  // The same body posted through post_json instead of api is answered 401.
  EXPECT_EQ(post_json(P(), "/api/v1/message/send", base).status, 401);
}

TEST(Refusals, OnlyThoseWhoMaySpeakAreHeardAndNothingOfTheRefusedIsKept) {
  // A service of its own, because this test edits its database and mutes and dismisses its group.
  ServiceProcess own(test_args());
  auto port = own.port();
  auto owner = demo_user(port, 1);
  auto admin = demo_user(port, 2);
  auto member = demo_user(port, 3);
  auto muted = demo_user(port, 4);
  auto unfriended = demo_user(port, 5);
  auto stranger = outsider(port);
  auto group = group_named(port, owner, "产品研发群");
  auto watching = open_socket(port, owner);
  auto send = [&](const Signed& who, int talk_mode, std::int64_t to, const std::string& id) {
    return api(port, "message/send", who, text_request(talk_mode, to, "试试", id));
  };

  // Accepted before the mute: its retry after the mute still gets the stored message.
  auto early_id = fresh_msg_id();
  ASSERT_EQ(send(member, 2, group, early_id).status, 200);
  ASSERT_FALSE(next_message(*watching).is_null());
  ASSERT_EQ(api(port, "contact/delete", owner, {{"user_id", unfriended.uid}}).status, 200);
  // Colleagues may talk without being friends: this one leaves the demo company too.
  change_db(own, "DELETE FROM org_members WHERE user_id = ?", unfriended.uid);
  change_db(own, "UPDATE chat_groups SET is_mute = 1 WHERE id = ?", group);
  // One mute covers the whole group and one covers user 4's membership.
  change_db(own, "UPDATE group_members SET is_mute = 1 WHERE group_id = ? AND user_id = ?", group,
            muted.uid);
  EXPECT_EQ(send(member, 2, group, early_id).status, 200);

  struct Case {
    Signed who;
    int talk_mode;
    std::int64_t to;
    std::string text;
  };
  // Each case names who sends, where, and the text that the 403 must contain.
  const std::vector<Case> refused{
      {member, 2, group, "全员禁言"},
      {muted, 2, group, "已被群主或管理员禁言"},
      {stranger, 2, group, "暂无权限发送消息"},
      {stranger, 1, owner.uid, "暂无权限发送消息"},
      {unfriended, 1, owner.uid, "暂无权限发送消息"},
      {owner, 1, unfriended.uid, "暂无权限发送消息"},
      {owner, 1, 999999, "暂无权限发送消息"},
  };
  // The group's newest id before the refusals must be unchanged after them, so nothing refused was
  // stored.
  auto newest_before = records(port, owner, 2, group, 0, 1)["items"][0]["msg_id"];
  for (const auto& c : refused) {
    auto reply = send(c.who, c.talk_mode, c.to, fresh_msg_id());
    EXPECT_EQ(reply.status, 403) << c.text << " " << reply.body;
    EXPECT_NE(message_of(reply).find(c.text), std::string::npos) << reply.body;
  }
  EXPECT_EQ(records(port, owner, 2, group, 0, 1)["items"][0]["msg_id"], newest_before);
  EXPECT_TRUE(next_message(*watching, 300ms).is_null()) << "nothing refused is delivered";

  // The owner and the administrators still speak in a muted group; talking to oneself is fine.
  EXPECT_EQ(send(owner, 2, group, fresh_msg_id()).status, 200);
  EXPECT_EQ(send(admin, 2, group, fresh_msg_id()).status, 200);
  // Talking to oneself passes even for an outsider.
  EXPECT_EQ(send(stranger, 1, stranger.uid, fresh_msg_id()).status, 200);

  // After dismissal even the owner is refused.
  change_db(own, "UPDATE chat_groups SET is_dismiss = 1 WHERE id = ?", group);
  auto dismissed = send(owner, 2, group, fresh_msg_id());
  EXPECT_EQ(dismissed.status, 403);
  EXPECT_NE(message_of(dismissed).find("此群聊已解散"), std::string::npos);
  // The service must exit with status 0.
  EXPECT_EQ(own.stop(), 0);
}

TEST(Presence, FriendsHearOfTheFirstSocketOpeningAndTheLastClosing) {
  ServiceProcess own(test_args());
  auto port = own.port();
  auto user = demo_user(port, 1);
  auto friend_ = demo_user(port, 2);
  auto stranger = outsider(port);
  auto friends = open_socket(port, friend_);
  auto strangers = open_socket(port, stranger);
  // Reads the next contact-status payload on the friend's socket, or null on timeout.
  auto status = [&](std::chrono::milliseconds timeout) {
    auto frame = friends->next_event("im.contact.status", timeout);
    return frame ? (*frame)["payload"] : json();
  };

  auto first = open_socket(port, user);
  // Status 1 arrives when the first socket opens.
  EXPECT_EQ(status(2s), (json{{"user_id", user.uid}, {"status", 1}}));
  auto second = open_socket(port, user);
  // Closing one of two sockets sends nothing.
  first.reset();
  EXPECT_TRUE(status(500ms).is_null()) << "still online on the other socket";
  second.reset();
  // Status 0 arrives only once the last socket closes.
  EXPECT_EQ(status(2s), (json{{"user_id", user.uid}, {"status", 0}}));
  EXPECT_FALSE(strangers->next_event("im.contact.status", 100ms)) << "only friends are told";
  EXPECT_EQ(own.stop(), 0);
}

TEST(SlowSocket, IsDroppedInsteadOfBufferedAndCatchesUpFromTheRecords) {
  // A small bound, no rate limit to speak of and the usual 15 s write deadline: only the
  // bound on what waits for the socket (unwritten or unacknowledged) can end it in time.
  ServiceProcess own(test_args({"--ws-queue-max", "16", "--ws-frame-rate", "1000000"}));
  auto port = own.port();
  auto sender = demo_user(port, 1);
  auto receiver = demo_user(port, 5);
  auto senders = open_socket(port, sender);
  // Upgraded, then never read by the test.
  RawConnection stalled(port, 4096);
  ASSERT_EQ(stalled.upgrade("/wss/default.io?token=" + receiver.token), 101);

  // 40 messages of 60000 characters each is about 2.4 MB waiting for the stalled socket.
  const int kMessages = 40;  // well past the bound, and megabytes the client never reads
  std::set<std::string> sent;
  json code{{"type", "code"},
            {"talk_mode", 1},
            {"to_from_id", receiver.uid},
            {"body", {{"lang", "go"}, {"code", std::string(60000, 'x')}}}};
  for (int i = 0; i < kMessages; ++i) {
    code["msg_id"] = fresh_msg_id();
    sent.insert(code["msg_id"]);
    // Every send must still succeed while the receiver reads nothing.
    ASSERT_EQ(api(port, "message/send", sender, code).status, 200);
    // The sender's own socket keeps up: it reads and acknowledges every echo.
    auto echo = senders->next_event("im.message", 2s);
    ASSERT_TRUE(echo) << "message " << i;
    // Acknowledging each echo by its ackid keeps the sender's own socket under the bound.
    senders->send(json{{"event", "ack"}, {"ackid", (*echo)["ackid"]}}.dump());
  }
  // The stalled socket must be closed within five seconds, while the sender's socket stays open.
  EXPECT_TRUE(stalled.closed_within(5s));
  EXPECT_FALSE(senders->is_closed());

  // Every message sent must still be in the receiver's records, read 100 per page, even though his
  // socket was dropped.
  for (const auto& record : all_pages(port, receiver, 1, sender.uid, 100)) {
    sent.erase(record["msg_id"].get<std::string>());
  }
  EXPECT_TRUE(sent.empty()) << sent.size() << " messages lost for the dropped socket";
  EXPECT_EQ(own.stop(), 0);
}

}  // namespace
}  // namespace quoril::test
