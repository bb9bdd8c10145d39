// Message search against the real service, on whichever engine the run gives it: one table of
// keywords answered by the service and by a plain reference of the matching rule over the same
// messages, the filters and paging, and every refusal as the wrong user.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "search_reference.hpp"
#include "shared_demo.hpp"

namespace quoril::test {
namespace {

using json = nlohmann::json;

// Path of the picture item in the mixed message. The fixture records only that message's text
// item, so no keyword is checked against this path.
constexpr const char* kPicture = "/files/demo/release-board_1280x720.png";

// Posts one message and returns the parsed reply. A non-200 status fails the test without stopping
// it, and callers read msg_id from the reply.
json sent(const Signed& from, int talk_mode, std::int64_t to, const std::string& type,
          const json& body) {
  auto reply = api("message/send", from,
                   {{"type", type}, {"talk_mode", talk_mode}, {"to_from_id", to}, {"body", body}});
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json();
}

std::string say(const Signed& from, int talk_mode, std::int64_t to, const std::string& text) {
  return sent(from, talk_mode, to, "text", {{"content", text}})["msg_id"];
}

HttpReply search(const Signed& user, json body) {
  return api("search/messages", user, body);
}

// msg_id → hits of the first page (limit 50) of a search.
std::map<std::string, json> found(const Signed& user, json body) {
  // Fifty is the largest limit the service accepts (51 is refused below), and one page of fifty
  // holds every match the fixture can produce.
  body["limit"] = 50;
  auto reply = search(user, body);
  EXPECT_EQ(reply.status, 200) << reply.body;
  std::map<std::string, json> out;
  auto page = reply.json();
  for (const auto& item : page["items"]) {
    // Only ids and hit ranges are kept, since that is all the reference can predict.
    out[item["record"]["msg_id"]] = item["hits"];
  }
  return out;
}

// Two new users who are friends, with a group of their own: what they can read is exactly what
// a test sends them.
struct Pair {
  Signed x;
  Signed y;
  std::int64_t group = 0;
};

// Both users are fresh outsiders, so y's only pending application is the one from x, and
// applies[0] is that application.
Pair new_pair(const std::string& group_name) {
  Pair pair{outsider(P()), outsider(P())};
  EXPECT_EQ(
      api("contact-apply/create", pair.x, {{"user_id", pair.y.uid}, {"remark", "你好"}}).status,
      200);
  auto applies = api("contact-apply/list", pair.y, json::object()).json()["items"];
  EXPECT_EQ(api("contact-apply/accept", pair.y, {{"apply_id", applies[0]["id"]}}).status, 200);
  auto group = api("group/create", pair.x, {{"name", group_name}, {"user_ids", {pair.y.uid}}});
  EXPECT_EQ(group.status, 200) << group.body;
  pair.group = group.json()["group_id"];
  return pair;
}

// The vote and the forward are checked only by status. Their ids are read back as the newest
// record of the conversation, so this must run right after each one is made.
std::string newest_id(const Signed& user, int talk_mode, std::int64_t to) {
  return records(P(), user, talk_mode, to, 0, 1)["items"][0]["msg_id"];
}

// Builds one set of messages once for the whole suite. pair_ and fixture_ are static and shared by
// every test of the fixture, and those tests only read them.
class SearchTable : public ::testing::Test {
 protected:
  // fixture_ maps each msg_id to what the reference sees: the shown text, plus the language for
  // the code message only.
  static void SetUpTestSuite() {
    pair_ = new_pair("搜索测试群");
    auto& p = pair_;
    // This is the remark checked later: x names y by it, while y has none for x.
    ASSERT_EQ(api("contact/edit-remark", p.x, {{"user_id", p.y.uid}, {"remark", "小伙伴"}}).status,
              200);
    auto text = [&](const Signed& from, int mode, std::int64_t to, const std::string& content) {
      auto msg_id = say(from, mode, to, content);
      fixture_[msg_id] = {content, ""};
      return msg_id;
    };
    // These two ids are forwarded to the group at the end. The forwarded record's expected text is
    // their contents joined by a newline.
    std::vector<std::string> forwarded{text(p.x, 1, p.y.uid, "我家在上海东边"),
                                       text(p.x, 1, p.y.uid, "明天下午的会议改到三点")};
    text(p.x, 1, p.y.uid, "Q3报表已经发出");
    text(p.y, 1, p.x.uid, "Q4报表还没有");
    text(p.x, 1, p.y.uid, "See you on Friday");
    text(p.x, 1, p.y.uid, "ＦＲＩＤＡＹ meeting notes");
    text(p.y, 1, p.x.uid, "生日快乐🎂🎉");
    // These are characters from query syntax. The reference treats all of them as separators, so
    // the service must search them as plain words.
    text(p.x, 1, p.y.uid, "he said \"NEAR\" OR (maybe) -not ^x: a\\b *star*");
    text(p.x, 1, p.y.uid, "上海和海东");
    text(p.x, 1, p.y.uid, "哈哈哈 上海 Shanghai shanghai");
    // The code goes into plain and the language into also. "python" keeps this message with an
    // empty list of ranges, while "sort" and "排序" give ranges inside the code.
    auto code = sent(p.x, 1, p.y.uid, "code", {{"lang", "python"}, {"code", "def sort(): # 排序"}});
    fixture_[code["msg_id"]] = {"def sort(): # 排序", "python"};
    auto mixed = sent(
        p.y, 2, p.group, "mixed",
        {{"items",
          {{{"type", 1}, {"content", "图文里的上海 <b>"}}, {{"type", 3}, {"content", kPicture}}}}});
    // Only the text item is searchable; the picture path is left out.
    fixture_[mixed["msg_id"]] = {"图文里的上海 <b>", ""};
    text(p.y, 2, p.group, "周五 friday 的会议");
    ASSERT_EQ(api("group-vote/create", p.x,
                  {{"group_id", p.group},
                   {"mode", 1},
                   {"is_anonymous", 1},
                   {"title", "周五团建去哪里"},
                   {"options", {"爬山", "看电影"}}})
                  .status,
              200);
    // The vote is expected to be searchable by its title alone.
    fixture_[newest_id(p.x, 2, p.group)] = {"周五团建去哪里", ""};
    ASSERT_EQ(api("message/send", p.x,
                  {{"type", "forward"},
                   {"talk_mode", 1},
                   {"to_from_id", p.y.uid},
                   {"body", {{"action", 2}, {"msg_ids", forwarded}, {"group_ids", {p.group}}}}})
                  .status,
              200);
    // Read immediately, before anything else lands in the group.
    fixture_[newest_id(p.x, 2, p.group)] = {"我家在上海东边\n明天下午的会议改到三点", ""};
  }

  static Pair pair_;
  static std::map<std::string, SearchText> fixture_;
};

Pair SearchTable::pair_;
std::map<std::string, SearchText> SearchTable::fixture_;

TEST_F(SearchTable, ServiceAndReferenceAgreeOnEveryKeyword) {
  // Some keywords keep no searchable characters after splitting. "*" gives no parts, so the
  // reference matches nothing and the service must answer with no items. "fri 会议" needs both
  // parts, which only "周五 friday 的会议" holds.
  const char* keywords[] = {"上海", "会议",        "海",     "Q3报表",   "friday",  "FRI",
                            "fri",  "iday",        "ＦＲＩ", "fri 会议", "🎂",       "\"NEAR\"",
                            "OR",   "(maybe)",     "*",      "-not",     "a\\b",    "NOT",
                            "^x:",  "上海东",      "python", "排序",     "sort",    "团建",
                            "<b>",  "周五 friday", "哈哈",   "zzz",      "上海 zzz"};
  for (const char* keyword : keywords) {
    std::map<std::string, json> expected;
    for (const auto& [msg_id, text] : fixture_) {
      // nullopt means no match; an empty list still counts as a match.
      if (auto hits = reference_match(keyword, text)) {
        auto list = json::array();
        for (const auto& [begin, end] : *hits) {
          list.push_back({begin, end});
        }
        expected[msg_id] = list;
      }
    }
    // The maps must agree on every message and on every [begin, end) range.
    EXPECT_EQ(found(pair_.x, {{"keyword", keyword}}), expected) << keyword;
  }
  // Guards against both sides agreeing on nothing.
  EXPECT_FALSE(found(pair_.x, {{"keyword", "上海"}}).empty()) << "the table finds something";
}

TEST_F(SearchTable, ItemsNameTheirConversationAsTheViewerSeesIt) {
  // Only the mixed message holds this text.
  auto reply = search(pair_.x, {{"keyword", "图文里"}}).json();
  ASSERT_EQ(reply["items"].size(), 1u);
  auto item = reply["items"][0];
  EXPECT_EQ(item["talk_mode"], 2);
  EXPECT_EQ(item["to_from_id"], pair_.group);
  EXPECT_EQ(item["name"], "搜索测试群");
  EXPECT_EQ(item["text"], "图文里的上海 <b>");
  EXPECT_EQ(item["record"]["msg_type"], 12);
  EXPECT_EQ(item["record"]["from_id"], pair_.y.uid);

  // Q3 appears only in x's private message to y, so each side sees the other's uid as the
  // conversation.
  auto by_x = search(pair_.x, {{"keyword", "Q3"}}).json()["items"][0];
  EXPECT_EQ(by_x["to_from_id"], pair_.y.uid);
  EXPECT_EQ(by_x["name"], "小伙伴") << "the viewer's remark for his friend";
  auto by_y = search(pair_.y, {{"keyword", "Q3"}}).json()["items"][0];
  EXPECT_EQ(by_y["to_from_id"], pair_.x.uid);
  EXPECT_NE(by_y["name"], "小伙伴");
  EXPECT_FALSE(by_y["name"].get<std::string>().empty());
}

TEST_F(SearchTable, FiltersNarrowAndPagesNeitherLoseNorRepeat) {
  auto ids = [](const std::map<std::string, json>& m) {
    std::set<std::string> out;
    for (const auto& [id, hits] : m) {
      out.insert(id);
    }
    return out;
  };
  // 会议 appears in three messages: the private one about tomorrow, y's group text and the forwarded
  // copy in the group. The filters below pick 2 of them by group and 1 by sender y.
  auto all = ids(found(pair_.x, {{"keyword", "会议"}}));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(
      ids(found(pair_.x, {{"keyword", "会议"}, {"talk_mode", 2}, {"to_from_id", pair_.group}}))
          .size(),
      2u);
  EXPECT_EQ(ids(found(pair_.x, {{"keyword", "会议"}, {"from_id", pair_.y.uid}})).size(), 1u);
  // 排序 appears only in the code message, whose msg_type is 2.
  EXPECT_EQ(ids(found(pair_.x, {{"keyword", "排序"}, {"msg_type", 1}})).size(), 0u);
  EXPECT_EQ(ids(found(pair_.x, {{"keyword", "排序"}, {"msg_type", 2}})).size(), 1u);
  // The cutoff lies before any message was sent, so date_to drops them all and date_from keeps
  // them all.
  EXPECT_EQ(ids(found(pair_.x, {{"keyword", "会议"}, {"date_to", "2000-01-01"}})).size(), 0u);
  EXPECT_EQ(ids(found(pair_.x, {{"keyword", "会议"}, {"date_from", "2000-01-01"}})), all);

  // The fixture holds five messages with 上海. Pages of two come back as 2, 2 and 1, a short page
  // ends the loop, and 20 pages is only a cap.
  auto whole = search(pair_.x, {{"keyword", "上海"}, {"limit", 50}}).json()["items"];
  std::vector<std::string> paged;
  std::int64_t cursor = 0;
  for (int page = 0; page < 20; ++page) {
    auto reply = search(pair_.x, {{"keyword", "上海"}, {"limit", 2}, {"cursor", cursor}}).json();
    for (const auto& item : reply["items"]) {
      paged.push_back(item["record"]["msg_id"]);
    }
    if (reply["items"].size() < 2) {
      break;
    }
    // Each page's cursor starts the next page.
    cursor = reply["cursor"];
  }
  std::vector<std::string> expected;
  std::int64_t previous = 0;
  for (const auto& item : whole) {
    expected.push_back(item["record"]["msg_id"]);
    auto sequence = item["record"]["sequence"].get<std::int64_t>();
    // Sequences must strictly fall from one item to the next.
    EXPECT_TRUE(previous == 0 || sequence < previous) << "newest first";
    previous = sequence;
  }
  // Paging must give the same ids in the same order as one large page.
  EXPECT_EQ(paged, expected);
}

TEST(Search, RefusesBadFields) {
  auto me = demo_user(1);
  // Each body breaks one rule: a missing or blank keyword (full-width spaces count as blank), 101
  // characters, a non-string keyword, a limit outside 1 to 50, an unknown msg_type, an impossible
  // or reversed date range, a group mode without a conversation id, or a negative cursor.
  const json bad[] = {
      json::object(),
      {{"keyword", ""}},
      {{"keyword", "   "}},
      {{"keyword", "\u3000\u3000"}},
      {{"keyword", std::string(101, 'a')}},
      {{"keyword", 5}},
      {{"keyword", "会议"}, {"limit", 0}},
      {{"keyword", "会议"}, {"limit", 51}},
      {{"keyword", "会议"}, {"msg_type", 99}},
      {{"keyword", "会议"}, {"date_from", "2024-13-01"}},
      {{"keyword", "会议"}, {"date_from", "2024-02-02"}, {"date_to", "2024-02-01"}},
      {{"keyword", "会议"}, {"talk_mode", 2}},
      {{"keyword", "会议"}, {"cursor", -1}},
  };
  for (const auto& body : bad) {
    auto reply = search(me, body);
    EXPECT_EQ(reply.status, 400) << body.dump();
    EXPECT_FALSE(reply.json().value("message", "").empty()) << body.dump();
  }
  // 100 characters is still accepted, so the bound is exactly 100.
  EXPECT_EQ(search(me, {{"keyword", std::string(100, 'a')}}).status, 200);
}

TEST(Search, FindsOnlyWhatTheUserCanReadThroughRecords) {
  // A fresh pair, so only the messages sent here contain the code word.
  auto pair = new_pair("权限测试群");
  auto stranger = outsider(P());
  auto in_group = say(pair.y, 2, pair.group, "群里的暗号甲乙");
  auto in_private = say(pair.x, 1, pair.y.uid, "私聊的暗号甲乙");
  auto ids = [](const Signed& user, const json& body) {
    std::set<std::string> out;
    for (const auto& [id, hits] : found(user, body)) {
      out.insert(id);
    }
    return out;
  };
  const json query{{"keyword", "暗号甲乙"}};
  EXPECT_EQ(ids(pair.x, query), (std::set<std::string>{in_group, in_private}));
  EXPECT_TRUE(ids(stranger, query).empty()) << "an outsider";
  // Naming a conversation the user cannot read is refused outright, not answered with an empty
  // list.
  EXPECT_EQ(
      search(stranger, {{"keyword", "暗号"}, {"talk_mode", 2}, {"to_from_id", pair.group}}).status,
      403);

  // Deleted for himself: gone from his results only.
  ASSERT_EQ(api("message/delete", pair.y,
                {{"talk_mode", 1}, {"to_from_id", pair.x.uid}, {"msg_ids", {in_private}}})
                .status,
            200);
  EXPECT_EQ(ids(pair.y, query), (std::set<std::string>{in_group}));
  EXPECT_EQ(ids(pair.x, query), (std::set<std::string>{in_group, in_private}));

  // Revoked: gone for everyone.
  auto revoked = say(pair.x, 2, pair.group, "马上撤回的暗号甲乙");
  EXPECT_EQ(ids(pair.y, query).count(revoked), 1u);
  ASSERT_EQ(api("message/revoke", pair.x,
                {{"talk_mode", 2}, {"to_from_id", pair.group}, {"msg_id", revoked}})
                .status,
            200);
  EXPECT_EQ(ids(pair.x, query).count(revoked), 0u);
  EXPECT_EQ(ids(pair.y, query).count(revoked), 0u);

  // A member who left: the group's messages no longer, his private ones still.
  ASSERT_EQ(api("group/secede", pair.y, {{"group_id", pair.group}}).status, 200);
  // After leaving, y loses the group message; having deleted the private one earlier, he has
  // nothing left.
  EXPECT_TRUE(ids(pair.y, query).empty());
  EXPECT_EQ(ids(pair.x, query), (std::set<std::string>{in_group, in_private}));
  EXPECT_EQ(
      search(pair.y, {{"keyword", "暗号"}, {"talk_mode", 2}, {"to_from_id", pair.group}}).status,
      403);
}

TEST(Search, EachUserSearchesAtABoundedRate) {
  // A fresh user, so no earlier search counts against this one's limit.
  auto me = outsider(P());
  for (int i = 0; i < 120; ++i) {
    ASSERT_EQ(search(me, {{"keyword", "会议"}}).status, 200) << "search " << i + 1;
  }
  int refused_at = 0;
  // The refusal may come on any of searches 121 to 130; the loop stops at the first 429.
  for (int i = 121; i <= 130 && refused_at == 0; ++i) {
    auto reply = search(me, {{"keyword", "会议"}});
    if (reply.status == 429) {
      refused_at = i;
      EXPECT_EQ(reply.json()["message"], "搜索过于频繁，请稍后再试");
    }
  }
  EXPECT_NE(refused_at, 0);
  // A second fresh user is still served, so the limit applies per user.
  EXPECT_EQ(search(outsider(P()), {{"keyword", "会议"}}).status, 200) << "others are not held up";
}

}  // namespace
}  // namespace quoril::test
