#include "store/store.hpp"

#include "store/migrations.hpp"

namespace quoril {
namespace {

constexpr const char* kUserColumns =
    "SELECT id, mobile, nickname, password_hash, avatar, gender, motto, email, is_qiye FROM users ";

User read_user(const Statement& row) {
  return User{row.int64(0), row.text(1), row.text(2),
              row.text(3),  row.text(4), static_cast<int>(row.int64(5)),
              row.text(6),  row.text(7), row.int64(8) != 0};
}

}  // namespace

Store::Store(const std::filesystem::path& database_file) : db_(database_file) {
  migrate(db_, schema_migrations());
}

std::optional<User> Store::user_by_id(std::int64_t id) {
  std::lock_guard lock(mutex_);
  auto stmt = db_.prepare(std::string(kUserColumns) + "WHERE id = ?");
  stmt.bind(1, id);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return read_user(stmt);
}

std::optional<User> Store::user_by_mobile(const std::string& mobile) {
  std::lock_guard lock(mutex_);
  auto stmt = db_.prepare(std::string(kUserColumns) + "WHERE mobile = ?");
  stmt.bind(1, mobile);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return read_user(stmt);
}

std::optional<std::int64_t> Store::create_user(const NewUser& user, std::int64_t now) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  auto taken = db_.prepare("SELECT 1 FROM users WHERE mobile = ?");
  taken.bind(1, user.mobile);
  if (taken.step()) {
    return std::nullopt;
  }
  db_.prepare(
         "INSERT INTO users (mobile, nickname, password_hash, is_qiye, created_at, updated_at) "
         "VALUES (?, ?, ?, ?, ?, ?)")
      .bind(1, user.mobile)
      .bind(2, user.nickname)
      .bind(3, user.password_hash)
      .bind(4, static_cast<std::int64_t>(user.is_qiye))
      .bind(5, now)
      .bind(6, now)
      .run();
  auto id = db_.last_insert_id();
  db_.prepare("INSERT INTO user_settings (user_id) VALUES (?)").bind(1, id).run();
  tx.commit();
  return id;
}

void Store::set_password_hash(std::int64_t user_id, const std::string& hash, std::int64_t now) {
  std::lock_guard lock(mutex_);
  db_.prepare("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?")
      .bind(1, hash)
      .bind(2, now)
      .bind(3, user_id)
      .run();
}

UserSettings Store::user_settings(std::int64_t user_id) {
  std::lock_guard lock(mutex_);
  auto stmt =
      db_.prepare("SELECT theme_bag_img, card_bag_img FROM user_settings WHERE user_id = ?");
  stmt.bind(1, user_id);
  if (!stmt.step()) {
    return {};
  }
  return UserSettings{stmt.text(0), stmt.text(1)};
}

void Store::add_friendship(std::int64_t a, std::int64_t b, std::int64_t now) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
    db_.prepare("INSERT OR IGNORE INTO contacts (user_id, friend_id, created_at) VALUES (?, ?, ?)")
        .bind(1, from)
        .bind(2, to)
        .bind(3, now)
        .run();
  }
  tx.commit();
}

bool Store::share_conversation(std::int64_t a, std::int64_t b) {
  std::lock_guard lock(mutex_);
  auto stmt = db_.prepare(
      "SELECT 1 FROM contacts WHERE user_id = ?1 AND friend_id = ?2 "
      "UNION ALL "
      "SELECT 1 FROM group_members m1 JOIN group_members m2 ON m1.group_id = m2.group_id "
      "JOIN chat_groups g ON g.id = m1.group_id "
      "WHERE m1.user_id = ?1 AND m2.user_id = ?2 AND g.is_dismiss = 0 LIMIT 1");
  stmt.bind(1, a).bind(2, b);
  return stmt.step();
}

int Store::unread_contact_applies(std::int64_t user_id) {
  std::lock_guard lock(mutex_);
  auto stmt =
      db_.prepare("SELECT COUNT(*) FROM contact_applies WHERE friend_id = ? AND is_read = 0");
  stmt.bind(1, user_id);
  stmt.step();
  return static_cast<int>(stmt.int64(0));
}

int Store::unread_group_applies(std::int64_t user_id) {
  std::lock_guard lock(mutex_);
  // Applications are for the group's owner and administrators to handle.
  auto stmt = db_.prepare(
      "SELECT COUNT(*) FROM group_applies a JOIN group_members m ON m.group_id = a.group_id "
      "WHERE m.user_id = ? AND m.leader IN (1, 2) AND a.is_read = 0");
  stmt.bind(1, user_id);
  stmt.step();
  return static_cast<int>(stmt.int64(0));
}

std::optional<std::string> Store::meta(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto stmt = db_.prepare("SELECT value FROM meta WHERE key = ?");
  stmt.bind(1, key);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return stmt.text(0);
}

void Store::set_meta(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  db_.prepare(
         "INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = "
         "excluded.value")
      .bind(1, key)
      .bind(2, value)
      .run();
}

}  // namespace quoril
