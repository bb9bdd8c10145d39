// The conversation endpoints in process, on a real database, with the clock in the test's hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "api/message_api.hpp"
#include "api/talk_api.hpp"
#include "api_error.hpp"
#include "realtime/frame.hpp"
#include "store/message_kinds.hpp"
#include "store/store.hpp"

namespace quoril {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::json;

// A fixed clock start. Every call passes its own "now" as an offset from it.
constexpr std::int64_t kT0 = 1'700'000'000;
const std::string kAddress = "127.0.0.1";

// A hub connection that parses each frame it is sent or delivered into frames, so a test can check
// who heard what. Acknowledging and closing do nothing.
class RecordingConnection : public Connection {
 public:
  explicit RecordingConnection(std::int64_t uid) : uid_(uid) {}
  std::int64_t uid() const override { return uid_; }
  void send(SharedText frame) override { frames.push_back(json::parse(*frame)); }
  void deliver(std::string, SharedText frame) override { frames.push_back(json::parse(*frame)); }
  void acknowledge(std::string) override {}
  void close_going_away() override {}

  std::vector<json> frames;

 private:
  std::int64_t uid_;
};

struct Reply {
  int status;
  json body;
};

// Each test gets its own database directory, a router with the talk and message endpoints on it,
// and three users.
class ConversationHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quoril-talk-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and returns null on failure, in which case ASSERT_TRUE
    // stops SetUp.
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    dir_ = pattern;
    store_ = std::make_unique<Store>(dir_ / "db");
    register_talk_api(router_, TalkServices{store_->sessions, store_->accounts, store_->messages,
                                            store_->groups});
    register_message_api(router_,
                         MessageServices{store_->messages, store_->accounts, store_->groups, hub_});
    // The phone numbers come from the count so far: 13900000000, 13900000001 and 13900000002.
    for (const char* name : {"甲", "乙", "丙"}) {
      users_.push_back(*store_->accounts.create_user(
          NewUser{"1390000000" + std::to_string(users_.size()), name, "hash"}, kT0));
    }
  }
  void TearDown() override {
    // The store is closed before its files are deleted.
    store_.reset();
    fs::remove_all(dir_);
  }

  // Success is reported as 200 with the handler's JSON. An ApiError becomes its status plus a body
  // holding its message, the same shape tests read from refusals.
  Reply call(const std::string& path, std::int64_t uid, std::int64_t now, const json& body) {
    try {
      return {200, router_.find("/api/v1/" + path)->handler(ApiCall{uid, now, body, kAddress})};
    } catch (const ApiError& error) {
      return {error.status, json{{"message", error.what()}}};
    }
  }

  // Appends directly to the store, bypassing the endpoints and the hub, so no socket receives a
  // frame.
  StoredMessage say(int talk_mode, std::int64_t from, std::int64_t to, std::int64_t at) {
    return *store_->messages.append(
        NewMessage(talk_mode, from, to, kText, R"({"content":"你好"})", at));
  }

  // Searches the session list as seen by uid, and returns JSON null when that conversation has no
  // session.
  json session(std::int64_t uid, int talk_mode, std::int64_t to_from_id) {
    auto list = call("talk/session-list", uid, kT0, json::object());
    for (const auto& item : list.body["items"]) {
      if (item["talk_mode"] == talk_mode && item["to_from_id"] == to_from_id) {
        return item;
      }
    }
    return nullptr;
  }

  fs::path dir_;
  std::unique_ptr<Store> store_;
  Hub hub_;
  Router router_;
  std::vector<std::int64_t> users_;
};

TEST_F(ConversationHandlers, RevokeIsTheAuthorsOwnWithinTwoMinutesAndReachesBothSides) {
  auto [a, b, c] = std::tuple{users_[0], users_[1], users_[2]};
  auto sockets = std::vector{std::make_shared<RecordingConnection>(a),
                             std::make_shared<RecordingConnection>(b),
                             std::make_shared<RecordingConnection>(c)};
  for (const auto& socket : sockets) {
    hub_.join(socket);
  }
  auto message = say(1, a, b, kT0);
  json as_author{{"talk_mode", 1}, {"to_from_id", b}, {"msg_id", message.msg_id}};
  json as_peer{{"talk_mode", 1}, {"to_from_id", a}, {"msg_id", message.msg_id}};

  EXPECT_EQ(call("message/revoke", b, kT0 + 1, as_peer).status, 403);
  // Exactly kRevokeWindowSeconds after sending is already too late. The last second allowed is the
  // window minus one.
  auto late = call("message/revoke", a, kT0 + kRevokeWindowSeconds, as_author);
  EXPECT_EQ(late.status, 400);
  EXPECT_NE(late.body["message"].get<std::string>().find("2分钟"), std::string::npos);
  // The same message id named from a conversation it does not belong to.
  EXPECT_EQ(call("message/revoke", a, kT0 + 1,
                 {{"talk_mode", 1}, {"to_from_id", c}, {"msg_id", message.msg_id}})
                .status,
            404);
  // None of the refused attempts may leave a frame on any socket.
  for (const auto& socket : sockets) {
    EXPECT_TRUE(socket->frames.empty());
  }

  ASSERT_EQ(call("message/revoke", a, kT0 + kRevokeWindowSeconds - 1, as_author).status, 200);
  json expected{{"talk_mode", 1},
                {"to_from_id", b},
                {"from_id", a},
                {"msg_id", message.msg_id},
                {"remark", "甲撤回了一条消息"}};
  // Both the author and the peer get the same single revoke event, and the remark names the
  // author.
  for (int i : {0, 1}) {
    ASSERT_EQ(sockets[i]->frames.size(), 1u);
    EXPECT_EQ(sockets[i]->frames[0]["event"], "im.message.revoke");
    EXPECT_EQ(sockets[i]->frames[0]["payload"], expected);
  }
  EXPECT_TRUE(sockets[2]->frames.empty()) << "outsiders hear nothing";

  auto records = call("message/records", b, kT0, {{"talk_mode", 1}, {"to_from_id", a}}).body;
  ASSERT_EQ(records["items"].size(), 1u);
  EXPECT_EQ(records["items"][0]["is_revoked"], 1);
  // A revoked record keeps its row but its extra becomes an empty object.
  EXPECT_EQ(records["items"][0]["extra"], "{}") << "the content is gone for everyone";
  EXPECT_EQ(session(b, 1, a)["msg_text"], "甲撤回了一条消息");
  EXPECT_EQ(session(a, 1, b)["msg_text"], "甲撤回了一条消息");
}

TEST_F(ConversationHandlers, MessagesCountAsUnreadForEveryoneButTheirSender) {
  auto [a, b, c] = std::tuple{users_[0], users_[1], users_[2]};
  // a owns the group, with b and c as members.
  auto group = store_->groups.create(NewGroup{"组", "", a, {{b, kMember}, {c, kMember}}}, kT0);
  for (auto uid : users_) {
    ASSERT_EQ(
        call("talk/session-create", uid, kT0, {{"talk_mode", 2}, {"to_from_id", group}}).status,
        200);
  }
  ASSERT_EQ(call("talk/session-delete", b, kT0, {{"talk_mode", 2}, {"to_from_id", group}}).status,
            200);
  // A deleted session disappears from b's list.
  EXPECT_TRUE(session(b, 2, group).is_null());

  say(2, a, group, kT0 + 10);
  EXPECT_EQ(session(a, 2, group)["unread_num"], 0);
  // A new group message brings b's deleted session back and counts it as unread.
  EXPECT_EQ(session(b, 2, group)["unread_num"], 1) << "a removed session comes back";
  EXPECT_EQ(session(c, 2, group)["unread_num"], 1);
  EXPECT_EQ(session(c, 2, group)["msg_text"], "你好");

  say(2, c, group, kT0 + 20);
  // a now has one unread message from c. b has both messages unread, since b never cleared
  // anything.
  EXPECT_EQ(session(a, 2, group)["unread_num"], 1);
  EXPECT_EQ(session(b, 2, group)["unread_num"], 2);
  EXPECT_EQ(session(c, 2, group)["unread_num"], 0) << "own message: read up to here";

  // Clearing unread applies to the caller only. a's count stays at 1.
  ASSERT_EQ(call("talk/session-clear-unread-num", b, kT0, {{"talk_mode", 2}, {"to_from_id", group}})
                .status,
            200);
  EXPECT_EQ(session(b, 2, group)["unread_num"], 0);
  EXPECT_EQ(session(a, 2, group)["unread_num"], 1);
}

TEST_F(ConversationHandlers, AtMostEighteenSessionsArePinned) {
  auto a = users_[0];
  std::vector<std::int64_t> groups;
  // Creates one group more than the pin limit, all owned by a, each with a session.
  for (int i = 0; i < kMaxPinnedSessions + 1; ++i) {
    groups.push_back(store_->groups.create(NewGroup{"组" + std::to_string(i), "", a, {}}, kT0));
    call("talk/session-create", a, kT0, {{"talk_mode", 2}, {"to_from_id", groups.back()}});
  }
  // Action 1 pins and action 2 unpins. In the session list, is_top is 1 when pinned and 2 when
  // not.
  auto pin = [&](std::int64_t group, int action) {
    return call("talk/session-top", a, kT0,
                {{"talk_mode", 2}, {"to_from_id", group}, {"action", action}});
  };
  for (int i = 0; i < kMaxPinnedSessions; ++i) {
    ASSERT_EQ(pin(groups[i], 1).status, 200) << i;
  }
  // The nineteenth pin is refused and the session is left unpinned.
  auto refused = pin(groups.back(), 1);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body["message"], "置顶最多不能超过18个会话");
  EXPECT_EQ(session(a, 2, groups.back())["is_top"], 2);
  // Pinning an already pinned session is accepted and takes no extra slot.
  EXPECT_EQ(pin(groups[0], 1).status, 200) << "pinning a pinned one again is no 19th";

  // Unpinning one session frees the slot the refused one then takes.
  ASSERT_EQ(pin(groups[0], 2).status, 200);
  EXPECT_EQ(pin(groups.back(), 1).status, 200);
  EXPECT_EQ(session(a, 2, groups.back())["is_top"], 1);
  EXPECT_EQ(session(a, 2, groups[0])["is_top"], 2);
}

}  // namespace
}  // namespace quoril
