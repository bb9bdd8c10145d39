// The history dialog and forwarding against the real service: pages by kind and by day, merged
// and one-by-one forwards, opening a merged forward, a conversation opened at one message, and
// every refusal as the wrong user.
#include <gtest/gtest.h>

#include <ctime>
#include <set>

#include "shared_demo.hpp"

namespace quoril::test {
namespace {

using json = nlohmann::json;

constexpr const char* kPicture = "/files/demo/release-board_1280x720.png";

// Posts one message through message/send and returns its decoded reply; a status other than 200 is
// only recorded with EXPECT_EQ, so the test goes on and still parses whatever body came back.
json send(const Signed& from, int talk_mode, std::int64_t to, const std::string& type,
          const json& body) {
  auto reply = api("message/send", from,
                   {{"type", type}, {"talk_mode", talk_mode}, {"to_from_id", to}, {"body", body}});
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json();
}

// Text bodies carry the same words twice, under content and under text.
json say(const Signed& from, int talk_mode, std::int64_t to, const std::string& text) {
  return send(from, talk_mode, to, "text", {{"content", text}, {"text", text}});
}

// The conversation keys are written after the caller's query, so they replace any talk_mode or
// to_from_id the caller put there.
HttpReply history(const Signed& user, int talk_mode, std::int64_t to, json query) {
  query["talk_mode"] = talk_mode;
  query["to_from_id"] = to;
  return api("message/history-records", user, query);
}

// from is the conversation the msg_ids are read in, and user_ids and group_ids are the receivers;
// the tests use action 2 for a single merged record and action 1 for one copy per message.
HttpReply forward(const Signed& user, int talk_mode, std::int64_t from, int action,
                  const std::vector<std::string>& msg_ids, json user_ids, json group_ids) {
  return api("message/send", user,
             {{"type", "forward"},
              {"talk_mode", talk_mode},
              {"to_from_id", from},
              {"body",
               {{"action", action},
                {"msg_ids", msg_ids},
                {"user_ids", std::move(user_ids)},
                {"group_ids", std::move(group_ids)}}}});
}

// Cursor 0 asks for the newest page; the tests read index 0 as the newest message, so items come
// newest first.
json newest(const Signed& user, int talk_mode, std::int64_t to, int count) {
  return records(P(), user, talk_mode, to, 0, count)["items"];
}

// Local date as YYYY-MM-DD, shifted by whole days of 86400 seconds; an offset of -1 gives
// yesterday, and the 16-byte buffer holds the 10 characters and the terminator.
std::string today(int offset_days = 0) {
  auto t = std::time(nullptr) + offset_days * 86400;
  std::tm parts{};
  localtime_r(&t, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

// A user's notes to himself hold only what the test sends there.
TEST(History, ByKindPagesToTheEndAndStartsAtAChosenDay) {
  auto me = demo_user(5);
  // 33 pictures, with a text after pictures 0, 10, 20 and 30, which makes 4 texts.
  for (int i = 0; i < 33; ++i) {
    send(me, 1, me.uid, "image", {{"url", kPicture}});
    if (i % 10 == 0) {
      say(me, 1, me.uid, "between pictures " + std::to_string(i));
    }
  }
  // One more picture, revoked at once: it must stay off the picture pages yet still count among
  // all kinds.
  auto revoked = send(me, 1, me.uid, "image", {{"url", kPicture}});
  ASSERT_EQ(api("message/revoke", me,
                {{"talk_mode", 1}, {"to_from_id", me.uid}, {"msg_id", revoked["msg_id"]}})
                .status,
            200);

  // seen catches a message that comes back on two pages, and sizes records each page's length.
  std::set<std::string> seen;
  std::int64_t cursor = 0;
  std::vector<std::size_t> sizes;
  // With limit 30 the 33 live pictures arrive as 30, then 3, then an empty page that ends the
  // loop; 5 rounds leave room to spare.
  for (int page = 0; page < 5; ++page) {
    auto reply = history(me, 1, me.uid, {{"msg_type", 3}, {"cursor", cursor}, {"limit", 30}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    auto body = reply.json();
    sizes.push_back(body["items"].size());
    for (const auto& item : body["items"]) {
      EXPECT_EQ(item["msg_type"], 3);
      EXPECT_EQ(item["is_revoked"], 0);
      EXPECT_TRUE(seen.insert(item["msg_id"].get<std::string>()).second) << "repeated";
    }
    if (body["items"].empty()) {
      // A client asking again with the unchanged cursor gets the same empty answer.
      EXPECT_EQ(body["cursor"], cursor) << "an empty page keeps the cursor";
      break;
    }
    // The cursor from the reply, not one computed here, drives the next page.
    cursor = body["cursor"];
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{30, 3, 0}));

  // msg_type 0 means every kind: 33 pictures, 4 texts and the revoked picture, 38 in all.
  auto all = history(me, 1, me.uid, {{"msg_type", 0}, {"limit", 100}}).json()["items"];
  EXPECT_EQ(all.size(), 33u + 4u + 1u) << "every kind, the revoked message included";

  // All 38 messages were sent today, yet with no limit given the page stops at 30.
  EXPECT_EQ(history(me, 1, me.uid, {{"date", today()}}).json()["items"].size(), 30u);
  // Nothing here was sent yesterday, so that day is empty.
  EXPECT_EQ(history(me, 1, me.uid, {{"date", today(-1)}}).json()["items"].size(), 0u);
  // An impossible day, a date without dashes and a word are each refused with 400.
  for (const char* bad : {"2024-02-30", "20240101", "tomorrow"}) {
    EXPECT_EQ(history(me, 1, me.uid, {{"date", bad}}).status, 400) << bad;
  }
  // An unknown kind is refused rather than answered with an empty page.
  EXPECT_EQ(history(me, 1, me.uid, {{"msg_type", 99}}).status, 400);
}

TEST(History, OnlyMembersReadAGroupsHistory) {
  // Someone outside the product group gets 403 on its history, while member demo_user(2) gets its
  // file messages, kind 6.
  auto stranger = outsider(P());
  auto reply = history(stranger, 2, product_group(), {{"msg_type", 6}});
  EXPECT_EQ(reply.status, 403) << reply.body;
  auto member = history(demo_user(2), 2, product_group(), {{"msg_type", 6}});
  ASSERT_EQ(member.status, 200);
  EXPECT_FALSE(member.json()["items"].empty()) << "the demo group has file messages";
}

TEST(Forward, MergedForwardStoresItsPreviewAndOpensForItsReaders) {
  auto li = demo_user(1), wang = demo_user(2), zhang = demo_user(3);
  std::vector<std::string> ids;
  // Three texts in li's notes to himself, in this order.
  for (const char* text : {"第一句", "第二句", "第三句"}) {
    ids.push_back(say(li, 1, li.uid, text)["msg_id"]);
  }
  // Selection order is not the order they were said in.
  std::vector<std::string> picked{ids[2], ids[0], ids[1]};
  // Action 2 merges the three into one record, sent to wang privately and to the product group.
  auto reply = forward(li, 1, li.uid, 2, picked, {wang.uid}, {product_group()});
  ASSERT_EQ(reply.status, 200) << reply.body;

  // wang's newest message from li is the merged record, kind 9, sent in li's name.
  auto got = newest(wang, 1, li.uid, 1)[0];
  EXPECT_EQ(got["msg_type"], 9);
  EXPECT_EQ(got["from_id"], li.uid);
  // extra is a JSON text inside the reply and must be parsed again.
  auto extra = json::parse(got["extra"].get<std::string>());
  // The stored ids follow the order the messages were said in (0, 1, 2), not the picked order (2,
  // 0, 1).
  EXPECT_EQ(extra["msg_ids"], json(ids));
  EXPECT_EQ(extra["talk_type"], 1);
  // One preview per message, holding the sender's nickname and the content, earliest first.
  ASSERT_EQ(extra["records"].size(), 3u);
  EXPECT_EQ(extra["records"][0], (json{{"nickname", "李明"}, {"content", "第一句"}}));

  // wang opens it with the ids from extra and the source conversation's talk_mode 1, although he
  // is not in li's notes, and gets the three originals in order.
  auto opened =
      api("message/forward-records", wang, {{"msg_ids", extra["msg_ids"]}, {"talk_mode", 1}});
  ASSERT_EQ(opened.status, 200) << opened.body;
  auto items = opened.json()["items"];
  ASSERT_EQ(items.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i]["msg_id"], ids[i]);
  }
  // The group's members read it there too; somebody in neither conversation does not.
  EXPECT_EQ(newest(zhang, 2, product_group(), 1)[0]["msg_type"], 9);
  EXPECT_EQ(api("message/forward-records", zhang, {{"msg_ids", ids}, {"talk_mode", 1}}).status,
            200);
  // Someone who received the record in neither conversation gets 404.
  auto stranger = outsider(P());
  EXPECT_EQ(api("message/forward-records", stranger, {{"msg_ids", ids}, {"talk_mode", 1}}).status,
            404);
}

TEST(Forward, OneByOneCopiesEachMessageInOrder) {
  auto li = demo_user(1), liu = demo_user(4);
  auto text = say(li, 1, li.uid, "逐条一");
  auto picture = send(li, 1, li.uid, "image", {{"url", kPicture}});
  // The picture is picked before the text, and only liu receives.
  auto reply =
      forward(li, 1, li.uid, 1, {picture["msg_id"], text["msg_id"]}, {liu.uid}, json::array());
  ASSERT_EQ(reply.status, 200) << reply.body;
  // Newest first: got[1] is the older copy and got[0] the newer.
  auto got = newest(liu, 1, li.uid, 2);
  ASSERT_EQ(got.size(), 2u);
  // The copies keep the order the originals were sent in, text then picture, not the picked order.
  EXPECT_EQ(got[1]["msg_type"], 1);
  // Each copy carries its original's extra unchanged.
  EXPECT_EQ(got[1]["extra"], text["extra"]);
  EXPECT_EQ(got[0]["msg_type"], 3);
  EXPECT_EQ(got[0]["extra"], picture["extra"]);
  // A copy is a new message with its own id.
  EXPECT_NE(got[0]["msg_id"], picture["msg_id"]);
}

TEST(Forward, RefusedWithoutSendingAnything) {
  auto li = demo_user(1), wang = demo_user(2), chen = demo_user(5);
  auto stranger = outsider(P());
  // A message in li's notes that only li can read.
  auto mine = say(li, 1, li.uid, "只给自己看")["msg_id"].get<std::string>();
  // wang's newest message from li before any attempt; the check at the end compares against it.
  auto before = newest(wang, 1, li.uid, 1)[0]["msg_id"];

  struct Case {
    const char* what;
    Signed user;
    int talk_mode;
    std::int64_t from;
    json user_ids;
    int status;
  };
  std::vector<Case> cases{
      // Naming somebody else's conversation only ever finds one's own with him.
      {"a message he cannot read", chen, 1, li.uid, {wang.uid}, 404},
      {"a group he is not in", stranger, 2, product_group(), json::array(), 403},
      {"to somebody who is no friend", li, 1, li.uid, {wang.uid, stranger.uid}, 403},
      {"to nobody", li, 1, li.uid, json::array(), 400},
  };
  for (const auto& c : cases) {
    // Group cases also name the product group as a receiver, private ones no group.
    auto reply = forward(c.user, c.talk_mode, c.from, 2, {mine}, c.user_ids,
                         c.talk_mode == 2 ? json{product_group()} : json::array());
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
  }
  // None of the four refusals reached wang, not even the case where he alone was a valid receiver.
  EXPECT_EQ(newest(wang, 1, li.uid, 1)[0]["msg_id"], before) << "nothing reached the friend";

  // A message he deleted for himself is no longer his to forward.
  ASSERT_EQ(
      api("message/delete", li, {{"talk_mode", 1}, {"to_from_id", li.uid}, {"msg_ids", {mine}}})
          .status,
      200);
  // After li deletes mine for himself, even a forward to a friend finds nothing to send.
  EXPECT_EQ(forward(li, 1, li.uid, 1, {mine}, {wang.uid}, json::array()).status, 404);
}

// Each item's msg_id, in the order the items came.
std::vector<std::string> msg_ids_of(const json& items) {
  std::vector<std::string> ids;
  for (const auto& item : items) {
    ids.push_back(item["msg_id"]);
  }
  return ids;
}

HttpReply around(const Signed& user, int talk_mode, std::int64_t to, const std::string& msg_id,
                 int limit) {
  return api("message/records-around", user,
             {{"talk_mode", talk_mode}, {"to_from_id", to}, {"msg_id", msg_id}, {"limit", limit}});
}

// Opening a conversation at a search result: the page around it, older pages below it, newer
// pages until the newest, where a new message arrives like any other.
TEST(RecordsWindow, AroundAMessageThenNewerToTheLiveEnd) {
  // A new outsider's notes hold only the 25 messages sent below.
  auto me = outsider(P());
  std::vector<std::string> ids;  // oldest first
  for (int i = 1; i <= 25; ++i) {
    ids.push_back(say(me, 1, me.uid, "第" + std::to_string(i) + "条")["msg_id"]);
  }
  // Opened at ids[9] with limit 5: two newer, the message itself and two older, newest first.
  auto reply = around(me, 1, me.uid, ids[9], 5);
  ASSERT_EQ(reply.status, 200) << reply.body;
  auto page = reply.json();
  EXPECT_EQ(msg_ids_of(page["items"]),
            (std::vector<std::string>{ids[11], ids[10], ids[9], ids[8], ids[7]}));
  // cursor is the oldest item's sequence, for paging older, and newer_cursor is the newest item's,
  // for paging newer.
  EXPECT_EQ(page["cursor"], page["items"][4]["sequence"]);
  EXPECT_EQ(page["newer_cursor"], page["items"][0]["sequence"]);

  // Three older than the window: ids[6], ids[5], ids[4].
  auto older = records(P(), me, 1, me.uid, page["cursor"], 3)["items"];
  EXPECT_EQ(msg_ids_of(older), (std::vector<std::string>{ids[6], ids[5], ids[4]}));

  std::vector<std::string> newer;  // oldest first
  auto newer_cursor = page["newer_cursor"].get<std::int64_t>();
  std::int64_t newest = 0;
  // 13 messages remain newer than ids[11] (ids[12] to ids[24]), arriving as pages of 5, 5 and 3,
  // after which newer_cursor is 0; guard caps the loop at 10 pages.
  for (int guard = 0; newer_cursor != 0 && guard < 10; ++guard) {
    auto next = api("message/records", me,
                    {{"talk_mode", 1},
                     {"to_from_id", me.uid},
                     {"direction", "newer"},
                     {"newer_cursor", newer_cursor},
                     {"limit", 5}});
    ASSERT_EQ(next.status, 200) << next.body;
    auto body = next.json();
    auto got = msg_ids_of(body["items"]);
    // Each page is newest first, so it is appended reversed to keep newer oldest first.
    newer.insert(newer.end(), got.rbegin(), got.rend());
    // The last page's newest sequence, used below to ask for what arrives afterwards.
    newest = body["items"][0]["sequence"];
    newer_cursor = body["newer_cursor"];
  }
  EXPECT_EQ(newer, std::vector<std::string>(ids.begin() + 12, ids.end()));
  EXPECT_EQ(newer_cursor, 0) << "joined the newest";

  // Once the window has joined the newest, a message sent later is found by asking for anything
  // newer than the last seen sequence.
  auto live = say(me, 1, me.uid, "第26条")["msg_id"];
  auto last = api("message/records", me,
                  {{"talk_mode", 1},
                   {"to_from_id", me.uid},
                   {"direction", "newer"},
                   {"newer_cursor", newest}})
                  .json();
  EXPECT_EQ(msg_ids_of(last["items"]), std::vector<std::string>{live});
  EXPECT_EQ(last["newer_cursor"], 0);
}

TEST(RecordsWindow, EdgesOfTheHistoryAndEveryRefusal) {
  auto me = outsider(P());
  std::vector<std::string> ids;
  for (int i = 1; i <= 3; ++i) {
    ids.push_back(say(me, 1, me.uid, "边界" + std::to_string(i))["msg_id"]);
  }
  // Limit 30 covers the whole three-message history; ids[2] is the newest, so nothing is newer.
  auto whole = around(me, 1, me.uid, ids[2], 30).json();
  EXPECT_EQ(msg_ids_of(whole["items"]), (std::vector<std::string>{ids[2], ids[1], ids[0]}));
  EXPECT_EQ(whole["newer_cursor"], 0) << "nothing is newer than the newest";
  // Nothing older: the page fills with newer ones.
  auto oldest = around(me, 1, me.uid, ids[0], 2).json();
  EXPECT_EQ(msg_ids_of(oldest["items"]), (std::vector<std::string>{ids[1], ids[0]}));
  EXPECT_EQ(oldest["newer_cursor"], oldest["items"][0]["sequence"]);

  auto stranger = outsider(P());
  auto in_group = newest(demo_user(1), 2, product_group(), 1)[0]["msg_id"].get<std::string>();
  EXPECT_EQ(around(stranger, 2, product_group(), in_group, 5).status, 403) << "not a member";
  // The stranger naming me with talk_mode 1 finds his own conversation with me, where ids[0] is
  // absent, so 404.
  EXPECT_EQ(around(stranger, 1, me.uid, ids[0], 5).status, 404) << "another's conversation";
  ASSERT_EQ(
      api("message/delete", me, {{"talk_mode", 1}, {"to_from_id", me.uid}, {"msg_ids", {ids[1]}}})
          .status,
      200);
  EXPECT_EQ(around(me, 1, me.uid, ids[1], 5).status, 404) << "deleted for himself";
  // An unknown direction, newer without newer_cursor, and newer with newer_cursor 0 are each 400.
  const json bad[] = {
      {{"talk_mode", 1}, {"to_from_id", me.uid}, {"direction", "sideways"}},
      {{"talk_mode", 1}, {"to_from_id", me.uid}, {"direction", "newer"}},
      {{"talk_mode", 1}, {"to_from_id", me.uid}, {"direction", "newer"}, {"newer_cursor", 0}},
  };
  for (const auto& body : bad) {
    EXPECT_EQ(api("message/records", me, body).status, 400) << body.dump();
  }
  // records-around without a msg_id is refused.
  EXPECT_EQ(api("message/records-around", me, {{"talk_mode", 1}, {"to_from_id", me.uid}}).status,
            400);
}

}  // namespace
}  // namespace quoril::test
