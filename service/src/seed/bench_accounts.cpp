/*
 * Helpers the benchmark seeds share: numbered formats test mobiles and names, create_users makes
 * users in bulk under one hash, and seed_bench_once uses a meta key to decide whether to run a
 * seed or only bring the account's password in line with --demo-password.
 */
#include "seed/bench_accounts.hpp"

#include <cstdio>
#include <optional>

#include "app.hpp"
#include "security/random.hpp"

namespace quoril {

std::string numbered(const char* format, int n) {
  char text[32];
  // snprintf cuts the text at 31 bytes.
  std::snprintf(text, sizeof text, format, n);
  return text;
}

std::vector<std::pair<int, std::int64_t>> create_users(
    App& app, int count, const std::function<std::pair<std::string, std::string>(int)>& who,
    const std::string& hash, std::int64_t now) {
  std::vector<std::pair<int, std::int64_t>> made;
  made.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto [mobile, nickname] = who(i);
    // A user that is not created is skipped, so the result can be shorter than count, with gaps in
    // its indices.
    if (auto id = app.store.accounts.create_user(NewUser{mobile, nickname, hash}, now)) {
      made.emplace_back(i, *id);
    }
  }
  return made;
}

void seed_bench_once(App& app, const BenchAccount& account,
                     const std::function<void(const std::string& hash, std::int64_t now)>& seed) {
  auto now = App::now_seconds();
  std::optional<std::string> password = app.config.demo_password;
  // The key is set only after seed returns, so a seed that throws runs again at the next start.
  if (!app.store.meta.get(account.seeded_key)) {
    if (!password) {
      // 6 random bytes make 12 hex characters, shown only in the log line below.
      password = random_hex(6);
    }
    seed(app.passwords.hash(*password), now);
    app.store.meta.set(account.seeded_key, std::to_string(now));
  } else if (password) {
    // Verifying first avoids hashing and writing again when --demo-password is already the
    // account's password.
    if (auto user = app.store.accounts.user_by_mobile(account.mobile);
        user && !app.passwords.verify(user->password_hash, *password)) {
      app.store.accounts.set_password_hash(user->id, app.passwords.hash(*password), now);
    }
  }
  app.log(std::string(account.what) + ": " + account.mobile + "  " + account.nickname +
          "  password: " + (password ? *password : std::string("(as printed at first start)")) +
          "  (" + account.data + ")");
}

}  // namespace quoril
