/*
 * Creates the five demo accounts and their friendships once, keeps their password in line with
 * --demo-password on each start, runs each follow-up seeder once under its own meta key, and
 * prints the accounts. Each meta key stores the time its step finished. The once-only steps run
 * only when all five accounts are found. Contacts and organization are called every time and do
 * their own checks. A generated password exists only in memory during the first start.
 */
#include "seed/demo.hpp"

#include <array>
#include <string_view>

#include "app.hpp"
#include "files/chunked_uploads.hpp"
#include "notes/article_bin.hpp"
#include "security/random.hpp"
#include "seed/contacts.hpp"
#include "seed/conversations.hpp"
#include "seed/demo_files.hpp"
#include "seed/kinds_showcase.hpp"
#include "seed/notes.hpp"
#include "seed/organization.hpp"
#include "seed/release_prep.hpp"

namespace quoril {
namespace {

struct DemoUser {
  std::string_view mobile;
  std::string_view nickname;
};

constexpr std::array<DemoUser, 5> kDemoUsers{{
    {"13800000001", "李明"},
    {"13800000002", "王芳"},
    {"13800000003", "张伟"},
    {"13800000004", "刘洋"},
    {"13800000005", "陈静"},
}};

// Set once the accounts and friendships exist; after that no accounts are created and no password
// is generated.
constexpr const char* kSeededKey = "demo_seeded";
// Separate from the accounts' mark, so installations seeded before conversations existed get
// them once too.
constexpr const char* kConversationsSeededKey = "demo_conversations_seeded";
constexpr const char* kNotesSeededKey = "demo_notes_seeded";
constexpr const char* kKindsSeededKey = "demo_kinds_seeded";
constexpr const char* kReleasePrepSeededKey = "demo_release_prep_seeded";

// Twelve characters from 56: l, o, I, O, 0 and 1 are left out of the alphabet.
std::string generated_password() {
  static constexpr std::string_view kAlphabet =
      "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string password;
  for (int i = 0; i < 12; ++i) {
    password.push_back(kAlphabet[random_below(static_cast<std::uint32_t>(kAlphabet.size()))]);
  }
  return password;
}

}  // namespace

void seed_demo(App& app) {
  auto now = App::now_seconds();
  bool seeded = app.store.meta.get(kSeededKey).has_value();
  std::optional<std::string> password = app.config.demo_password;
  // A password is generated only at first seed without a configured one; on later starts without
  // --demo-password it stays empty and the accounts are left untouched.
  if (!seeded && !password) {
    password = generated_password();
  }

  if (password) {
    auto hash = app.passwords.hash(*password);
    // Holds only accounts that were found or created, so it can hold fewer than five if
    // create_user fails.
    std::vector<std::int64_t> ids;
    for (const auto& demo : kDemoUsers) {
      std::string mobile(demo.mobile);
      if (auto existing = app.store.accounts.user_by_mobile(mobile)) {
        // Replacing the password revokes the account's tokens; a restart with the same
        // password must not sign everybody out.
        if (!app.passwords.verify(existing->password_hash, *password)) {
          app.store.accounts.set_password_hash(existing->id, hash, now);
        }
        ids.push_back(existing->id);
      } else if (!seeded) {
        if (auto id = app.store.accounts.create_user(
                NewUser{mobile, std::string(demo.nickname), hash}, now)) {
          ids.push_back(*id);
        }
      }
    }
    // Each pair of collected ids becomes friends once: five users give 10 friendships.
    if (!seeded) {
      for (std::size_t i = 0; i < ids.size(); ++i) {
        for (std::size_t j = i + 1; j < ids.size(); ++j) {
          app.store.contacts.add_friendship(ids[i], ids[j], now);
        }
      }
      app.store.meta.set(kSeededKey, std::to_string(now));
    }
  }

  // The image messages of the demo conversations show this picture; it is restored when lost.
  ensure_demo_picture(app.config.data_dir / "files");
  ensure_demo_sound(app.config.data_dir / "files");

  // A missing account leaves 0 here, and complete turns false, which blocks the once-only steps
  // below.
  std::array<std::int64_t, kDemoUsers.size()> ids{};
  bool complete = true;
  for (std::size_t i = 0; i < kDemoUsers.size(); ++i) {
    auto user = app.store.accounts.user_by_mobile(std::string(kDemoUsers[i].mobile));
    complete = complete && user.has_value();
    ids[i] = user ? user->id : 0;
  }
  if (complete && !app.store.meta.get(kConversationsSeededKey)) {
    seed_demo_conversations(app.store, uploads_dir(app.config.data_dir), ids, now);
    app.store.meta.set(kConversationsSeededKey, std::to_string(now));
  }
  if (complete && !app.store.meta.get(kKindsSeededKey)) {
    seed_kinds_showcase(app.store, uploads_dir(app.config.data_dir), ids, now);
    app.store.meta.set(kKindsSeededKey, std::to_string(now));
  }
  if (complete && !app.store.meta.get(kReleasePrepSeededKey)) {
    seed_release_prep(app.store, uploads_dir(app.config.data_dir), ids, now);
    app.store.meta.set(kReleasePrepSeededKey, std::to_string(now));
  }
  // Called even when incomplete: seed_demo_contacts returns on any id of 0.
  seed_demo_contacts(app.store, ids, now);
  seed_demo_organization(app.store, ids, now);
  if (complete && !app.store.meta.get(kNotesSeededKey)) {
    seed_demo_notes(app.store, annexes_dir(app.config.data_dir), ids, now);
    app.store.meta.set(kNotesSeededKey, std::to_string(now));
  }

  // The password is shown only when it is known during this start.
  app.log("demo accounts:");
  for (const auto& demo : kDemoUsers) {
    app.log("  " + std::string(demo.mobile) + "  " + std::string(demo.nickname) + "  password: " +
            (password ? *password
                      : std::string("(as printed at first start; --demo-password sets one)")));
  }
}

}  // namespace quoril
