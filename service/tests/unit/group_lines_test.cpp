// Lines a group change writes into the group, and their publishing, on a real database.
#include "store/group_lines.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "store/group_rules.hpp"
#include "store/message_kinds.hpp"
#include "store/store.hpp"
#include "talk/message_delivery.hpp"

namespace quoril {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::json;

// A fixed clock start for every stored row.
constexpr std::int64_t kT0 = 1'700'000'000;

// Collects every frame sent or delivered, parsed as JSON, so the tests can see which members a
// group line reached.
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

// a is friends with both others and owns a group with b. c stays outside. b's nickname holds
// markup to show that lines keep nicknames unescaped.
class GroupLines : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quoril-lines-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    dir_ = pattern;
    store_ = std::make_unique<Store>(dir_ / "db");
    for (const char* name : {"甲", "<b>乙</b>", "丙"}) {
      users_.push_back(*store_->accounts.create_user(
          NewUser{"1380000000" + std::to_string(users_.size() + 1), name, "hash"}, kT0));
    }
    store_->contacts.add_friendship(users_[0], users_[1], kT0);
    store_->contacts.add_friendship(users_[0], users_[2], kT0);
    group_ = store_->groups.create(NewGroup{"群", "", users_[0], {{users_[1], kMember}}}, kT0);
  }
  void TearDown() override {
    store_.reset();
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::unique_ptr<Store> store_;
  Hub hub_;
  std::vector<std::int64_t> users_;
  std::int64_t group_ = 0;
};

TEST_F(GroupLines, ChangeStoresItsLineFromTheSystemForItsMembersOnly) {
  std::vector<std::shared_ptr<RecordingConnection>> sockets;
  for (auto user : users_) {
    sockets.push_back(std::make_shared<RecordingConnection>(user));
    hub_.join(sockets.back());
  }
  // The owner mutes b. The result carries either a refusal, or the line that was written plus the
  // audience to deliver it to.
  auto change = store_->group_settings.set_member_mute(group_, users_[0], users_[1], true, kT0 + 5);
  ASSERT_FALSE(change.refusal);
  ASSERT_TRUE(change.line);
  const auto& line = *change.line;
  // From id 0 marks the line as coming from the system rather than from a user.
  EXPECT_EQ(line.from_id, 0);
  EXPECT_EQ(line.msg_type, kMemberMute);
  // Nicknames stay as they are: clients show them as text.
  EXPECT_EQ(json::parse(line.extra),
            json::parse(R"({"owner_id":)" + std::to_string(users_[0]) +
                        R"(,"owner_name":"甲","members":[{"user_id":)" + std::to_string(users_[1]) +
                        R"(,"nickname":"<b>乙</b>"}]})"));
  // The line is stored in the group's conversation: the one-item page starts with it.
  EXPECT_EQ(store_->messages.page(users_[0], ConversationRef::of(2, 0, group_), 0, 1)[0].msg_id,
            line.msg_id);

  // Delivery goes to the audience the change returned, which holds a and b but not c.
  deliver_group_message(hub_, change.audience, group_, line);
  for (int member : {0, 1}) {
    ASSERT_EQ(sockets[member]->frames.size(), 1u);
    EXPECT_EQ(sockets[member]->frames[0]["event"], "im.message");
    EXPECT_EQ(sockets[member]->frames[0]["payload"]["to_from_id"], group_);
    EXPECT_EQ(sockets[member]->frames[0]["payload"]["body"]["msg_id"], line.msg_id);
  }
  EXPECT_TRUE(sockets[2]->frames.empty()) << "not a member";
}

TEST_F(GroupLines, LineTheKindCannotShowIsRefusedAndTakesTheChangeWithIt) {
  // Each extra does not fit its kind. A text kind with system text is refused, as are an unknown
  // kind, a non-string content, a kick naming nobody, a mute without owner_id, and an array
  // instead of an object.
  const std::vector<std::pair<int, json>> cases{
      {kText, system_text_extra("x")},
      {kGroupNotice, system_text_extra("x")},
      {9999, group_event_extra({users_[0], "甲"}, {})},
      {kSystem, json{{"content", 1}}},
      {kGroupKick, group_event_extra({users_[0], "甲"}, {})},
      {kGroupMute, json{{"owner_name", "甲"}}},
      {kGroupMute, json::array()},
  };
  // A second connection on the same file stands in for a store area's own transaction.
  auto connection = open_database((dir_ / "db").string());
  // The store keeps its own connection, so this raw handle lets the test open and abandon
  // transactions itself.
  Database& db = *connection;
  for (const auto& [kind, extra] : cases) {
    {
      // The block ends without a commit, so the throw from append_group_line also undoes
      // add_member. The member count stays at two.
      Transaction tx(db);
      add_member(db, group_, users_[2], kMember, kT0);
      EXPECT_THROW(append_group_line(db, group_, kind, extra, kT0), std::invalid_argument)
          << kind << " " << extra.dump();
    }
    EXPECT_EQ(store_->groups.members(group_).size(), 2u) << "the member came in without his line";
  }
  // No refused line was stored.
  EXPECT_TRUE(store_->messages.page(users_[0], ConversationRef::of(2, 0, group_), 0, 5).empty());

  // The owner alone needs nobody acted on; neither does a group its owner created alone.
  Transaction tx(db);
  EXPECT_NO_THROW(
      append_group_line(db, group_, kGroupMute, group_event_extra({users_[0], "甲"}, {}), kT0));
  EXPECT_NO_THROW(append_group_line(db, group_, kGroupCreate, acted_on(db, users_[0], {}), kT0));
  tx.commit();
  EXPECT_EQ(store_->messages.page(users_[0], ConversationRef::of(2, 0, group_), 0, 5).size(), 2u);
}

}  // namespace
}  // namespace quoril
