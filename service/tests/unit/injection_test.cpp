// The test-only writer of hostile content, on a real database.
#include "seed/injection.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "store/store.hpp"

namespace quoril {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::json;

// Fixed start time passed as "now" to every store write, so the test does not depend on the clock.
constexpr std::int64_t kT0 = 1'700'000'000;

// Fixture that opens a fresh Store in its own temporary directory and fills it with three users,
// two friendships and one group, the state inject_payloads then writes into.
class Injection : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quoril-injection-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and returns null on failure; the assertion stops SetUp
    // before the path is used.
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    dir_ = pattern;
    store_ = std::make_unique<Store>(dir_ / "db");
    // Mobiles are built from the vector's current size, so the three users get 13800000001,
    // 13800000002 and 13800000003, the numbers the injection options below refer to.
    for (const char* name : {"甲", "乙", "丙"}) {
      users_.push_back(*store_->accounts.create_user(
          NewUser{"1380000000" + std::to_string(users_.size() + 1), name, "hash"}, kT0));
    }
    store_->contacts.add_friendship(users_[0], users_[1], kT0);
    store_->contacts.add_friendship(users_[0], users_[2], kT0);
    // A group owned by the first user with the second as a member; the third user stays outside
    // it.
    store_->groups.create(NewGroup{"群", "", users_[0], {{users_[1], kMember}}}, kT0);
  }
  void TearDown() override {
    // The store is closed before its directory is removed.
    store_.reset();
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::unique_ptr<Store> store_;
  std::vector<std::int64_t> users_;
};

TEST_F(Injection, InjectionWritesPayloadsUnescapedIntoEveryCarrier) {
  const std::vector<std::string> payloads{"<img src=x onerror=alert(1)>", "&lt;b&gt;", "\"'"};
  // Each conversation the layout reports is then expected to hold two payload indices into the
  // list above.
  auto layout =
      inject_payloads(*store_, payloads, InjectionOptions{"13800000001", "13800000002", 2}, kT0);
  EXPECT_EQ(layout.user_id, users_[0]);
  ASSERT_GE(layout.conversations.size(), 15u);
  for (const auto& conversation : layout.conversations) {
    ASSERT_EQ(conversation.payloads.size(), 2u) << conversation.carrier;
    // Reads up to ten newest messages of the conversation as the first user sees it.
    auto messages =
        store_->messages.page(users_[0], ConversationRef::of(2, 0, conversation.to_from_id), 0, 10);
    auto stored = [&](std::size_t n) {
      // Oldest first in the layout, newest first in a page; the quote group opens with the
      // message its answers quote.
      return messages[conversation.payloads.size() - 1 - n];
    };
    if (conversation.carrier == "text") {
      EXPECT_EQ(json::parse(stored(0).extra)["content"], payloads[conversation.payloads[0]]);
    }
    if (conversation.carrier == "quote") {
      EXPECT_EQ(json::parse(stored(1).quote)["nickname"], payloads[conversation.payloads[1]]);
    }
    if (conversation.carrier == "event") {
      // The event message carries no sender; its payload sits in the extra field.
      EXPECT_EQ(stored(0).from_id, 0);
      EXPECT_EQ(json::parse(stored(0).extra)["owner_name"], payloads[conversation.payloads[0]]);
    }
  }
  // Each carrier starts at another payload, so a sample still covers the corpus.
  EXPECT_NE(layout.conversations[0].payloads, layout.conversations[1].payloads);
  ASSERT_EQ(layout.named_groups.size(), 2u);
  // The injection also set a remark on the first user's contact entry for the third user.
  EXPECT_EQ(store_->contacts.contact(users_[0], users_[2])->remark.empty(), false);
  // A first mobile with no account behind it makes the injection throw instead of writing
  // anything.
  EXPECT_THROW(
      inject_payloads(*store_, payloads, InjectionOptions{"13900000000", "13800000002", 0}, kT0),
      std::runtime_error);
}

}  // namespace
}  // namespace quoril
