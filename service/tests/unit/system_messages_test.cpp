// Lines the service writes itself, and the test-only writer of hostile content, on a real
// database.
#include "api/system_messages.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "seed/injection.hpp"
#include "store/store.hpp"
#include "talk/message_kinds.hpp"

namespace quoril {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::json;

// Fixed epoch-second clock, so every stored time in these tests is predictable and later events
// are written as offsets such as kT0 + 5.
constexpr std::int64_t kT0 = 1'700'000'000;

// Connection double that keeps every frame it is handed, parsed as JSON, whether it comes through
// send or deliver, so a test can count and inspect what each user received; acknowledge and
// closing do nothing.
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

// Each test gets a fresh database in its own temporary directory, three users, friendships from
// the first user to the other two, and a group owned by the first with the second as member, which
// leaves the third outside the group.
class SystemMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quoril-system-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place and returns null on failure, so after this the pattern
    // string holds the new directory's path.
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    dir_ = pattern;
    store_ = std::make_unique<Store>(dir_ / "db");
    for (const char* name : {"甲", "乙", "丙"}) {
      // The mobile numbers follow creation order: "1380000000" + "1" gives 13800000001 for
      // users_[0], then 13800000002 and 13800000003; the injection test looks users up by the
      // first two.
      users_.push_back(*store_->accounts.create_user(
          NewUser{"1380000000" + std::to_string(users_.size() + 1), name, "hash"}, kT0));
    }
    store_->contacts.add_friendship(users_[0], users_[1], kT0);
    store_->contacts.add_friendship(users_[0], users_[2], kT0);
    group_ = store_->groups.create(NewGroup{"群", "", users_[0], {{users_[1], kMember}}}, kT0);
  }
  void TearDown() override {
    // The store is closed before its files are removed.
    store_.reset();
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::unique_ptr<Store> store_;
  Hub hub_;
  std::vector<std::int64_t> users_;
  std::int64_t group_ = 0;
};

// All three users are connected, so the test can check who receives the event as well as who does
// not.
TEST_F(SystemMessages, GroupEventIsStoredFromTheSystemAndReachesOnlyMembers) {
  std::vector<std::shared_ptr<RecordingConnection>> sockets;
  for (auto user : users_) {
    sockets.push_back(std::make_shared<RecordingConnection>(user));
    hub_.join(sockets.back());
  }
  auto extra = group_event_extra({users_[0], "甲"}, {{users_[1], "<b>乙</b>"}});
  auto stored = post_group_event(hub_, store_->messages, group_, kMemberMute, extra, kT0 + 5);
  // Sender 0 marks a line the service wrote itself rather than one from a user.
  EXPECT_EQ(stored.from_id, 0);
  EXPECT_EQ(stored.msg_type, kMemberMute);
  // Nicknames stay as they are: clients show them as text.
  EXPECT_EQ(json::parse(stored.extra),
            json::parse(R"({"owner_id":)" + std::to_string(users_[0]) +
                        R"(,"owner_name":"甲","members":[{"user_id":)" + std::to_string(users_[1]) +
                        R"(,"nickname":"<b>乙</b>"}]})"));
  // Indices 0 and 1 are the owner and the member; each must get exactly one im.message frame
  // addressed to the group and carrying the stored message id.
  for (int member : {0, 1}) {
    ASSERT_EQ(sockets[member]->frames.size(), 1u);
    EXPECT_EQ(sockets[member]->frames[0]["event"], "im.message");
    EXPECT_EQ(sockets[member]->frames[0]["payload"]["to_from_id"], group_);
    EXPECT_EQ(sockets[member]->frames[0]["payload"]["body"]["msg_id"], stored.msg_id);
  }
  EXPECT_TRUE(sockets[2]->frames.empty()) << "not a member";
  // A one-message page of the owner's view of the group holds the newest message, which must be
  // the event just posted.
  EXPECT_EQ(store_->messages.page(users_[0], ConversationRef::of(2, 0, group_), 0, 1)[0].msg_id,
            stored.msg_id);
}

// Each case pairs an unknown kind, or a kind with an extra it cannot show, and each must be
// refused with invalid_argument.
TEST_F(SystemMessages, KindsAndExtrasTheKindCannotShowAreRefused) {
  const std::vector<std::pair<int, json>> cases{
      {kText, system_text_extra("x")},
      {kGroupNotice, system_text_extra("x")},
      {9999, group_event_extra({users_[0], "甲"}, {})},
      {kSystem, json{{"content", 1}}},
      {kGroupKick, group_event_extra({users_[0], "甲"}, {})},
      {kGroupMute, json{{"owner_name", "甲"}}},
      {kGroupMute, json::array()},
  };
  for (const auto& [kind, extra] : cases) {
    EXPECT_THROW(post_group_event(hub_, store_->messages, group_, kind, extra, kT0),
                 std::invalid_argument)
        << kind << " " << extra.dump();
  }
  // Refused events leave nothing behind in the conversation.
  EXPECT_TRUE(store_->messages.page(users_[0], ConversationRef::of(2, 0, group_), 0, 5).empty());
  // The same group accepts a well-formed mute event, so the refusals above come from the cases
  // themselves.
  EXPECT_NO_THROW(post_group_event(hub_, store_->messages, group_, kGroupMute,
                                   group_event_extra({users_[0], "甲"}, {}), kT0));
}

TEST_F(SystemMessages, InjectionWritesPayloadsUnescapedIntoEveryCarrier) {
  const std::vector<std::string> payloads{"<img src=x onerror=alert(1)>", "&lt;b&gt;", "\"'"};
  // The user and peer mobiles are those of users_[0] and users_[1]; the 2 matches the two payloads
  // each conversation is expected to hold below.
  auto layout =
      inject_payloads(*store_, payloads, InjectionOptions{"13800000001", "13800000002", 2}, kT0);
  EXPECT_EQ(layout.user_id, users_[0]);
  ASSERT_GE(layout.conversations.size(), 15u);
  for (const auto& conversation : layout.conversations) {
    ASSERT_EQ(conversation.payloads.size(), 2u) << conversation.carrier;
    auto messages =
        store_->messages.page(users_[0], ConversationRef::of(2, 0, conversation.to_from_id), 0, 10);
    // With two payloads, stored(0) is messages[1], the older message, and stored(1) is
    // messages[0], the newest.
    auto stored = [&](std::size_t n) {
      // Oldest first in the layout, newest first in a page; the quote group opens with the
      // message its answers quote.
      return messages[conversation.payloads.size() - 1 - n];
    };
    if (conversation.carrier == "text") {
      EXPECT_EQ(json::parse(stored(0).extra)["content"], payloads[conversation.payloads[0]]);
    }
    if (conversation.carrier == "quote") {
      // In the quote carrier the second message's quote field carries the payload as the quoted
      // nickname.
      EXPECT_EQ(json::parse(stored(1).quote)["nickname"], payloads[conversation.payloads[1]]);
    }
    if (conversation.carrier == "event") {
      EXPECT_EQ(stored(0).from_id, 0);
      EXPECT_EQ(json::parse(stored(0).extra)["owner_name"], payloads[conversation.payloads[0]]);
    }
  }
  // Each carrier starts at another payload, so a sample still covers the corpus.
  EXPECT_NE(layout.conversations[0].payloads, layout.conversations[1].payloads);
  ASSERT_EQ(layout.named_groups.size(), 2u);
  // Injection also leaves a non-empty remark on the first user's contact entry for the third user.
  EXPECT_EQ(store_->contacts.contact(users_[0], users_[2])->remark.empty(), false);
  // With a user mobile that no account has, and 0 as the count, injection throws runtime_error.
  EXPECT_THROW(
      inject_payloads(*store_, payloads, InjectionOptions{"13900000000", "13800000002", 0}, kT0),
      std::runtime_error);
}

}  // namespace
}  // namespace quoril
