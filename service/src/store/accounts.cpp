/*
 * Reads and writes user accounts and their settings rows through SharedDb connections with
 * prepared SQLite statements. Every user read selects kUserColumns, and read_user maps that list
 * by position into User, so the two must change together. Creating a user also inserts its
 * settings row in one transaction. Uniqueness of mobile and email is checked inside the UPDATE
 * itself, and settings writes first create the row when it is missing.
 */
#include "store/accounts.hpp"

namespace quoril {
namespace {

// An enterprise user is one placed in an organization (OrganizeStore).
constexpr const char* kUserColumns =
    "SELECT id, mobile, nickname, password_hash, avatar, gender, motto, email, "
    "CASE WHEN EXISTS (SELECT 1 FROM org_members o WHERE o.user_id = users.id) THEN 1 ELSE 0 END, "
    "token_generation, birthday FROM users ";

// Steps once, so only the first matching row is read; no row means nothing. Column 8 is the
// computed organization-membership flag.
std::optional<User> read_user(Statement& stmt) {
  if (!stmt.step()) {
    return std::nullopt;
  }
  return User{stmt.int64(0), stmt.text(1), stmt.text(2),
              stmt.text(3),  stmt.text(4), static_cast<int>(stmt.int64(5)),
              stmt.text(6),  stmt.text(7), stmt.int64(8) != 0,
              stmt.int64(9), stmt.text(10)};
}

// Sets a column that no two accounts may share; the check and the update run under the store's
// lock, and the unique index stops any writer that bypasses it.
bool set_unique_column(SharedDb& shared, const char* column, std::int64_t user_id,
                       const std::string& value, std::int64_t now) {
  // The check and the write are one statement, so RETURNING yields a row only when the update
  // happened. The result is false both when another account holds the value and when user_id does
  // not exist. Setting an account's own current value succeeds, because `id <> ?` leaves that
  // account out of the clash check.
  auto db = shared.connection();
  auto stmt = db.prepare(std::string("UPDATE users SET ") + column +
                         " = ?, updated_at = ? WHERE id = ? AND NOT EXISTS "
                         "(SELECT 1 FROM users WHERE " +
                         column + " = ? AND id <> ?) RETURNING id");
  stmt.bind(1, value).bind(2, now).bind(3, user_id).bind(4, value).bind(5, user_id);
  return stmt.step();
}

}  // namespace

std::optional<User> AccountStore::user_by_id(std::int64_t id) {
  auto db = shared_.connection();
  auto stmt = db.prepare(std::string(kUserColumns) + "WHERE id = ?");
  stmt.bind(1, id);
  return read_user(stmt);
}

std::optional<User> AccountStore::user_by_mobile(const std::string& mobile) {
  auto db = shared_.connection();
  auto stmt = db.prepare(std::string(kUserColumns) + "WHERE mobile = ?");
  stmt.bind(1, mobile);
  return read_user(stmt);
}

// A clash on mobile inserts nothing and returns before the commit, so no settings row is written
// either. The inner block finishes the insert statement before the next prepare and the commit.
std::optional<std::int64_t> AccountStore::create_user(const NewUser& user, std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  std::int64_t id = 0;
  {
    auto insert = db.prepare(
        "INSERT INTO users (mobile, nickname, password_hash, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?) ON CONFLICT (mobile) DO NOTHING RETURNING id");
    insert.bind(1, user.mobile)
        .bind(2, user.nickname)
        .bind(3, user.password_hash)
        .bind(4, now)
        .bind(5, now);
    if (!insert.step()) {
      return std::nullopt;
    }
    id = insert.int64(0);
  }
  // The settings row starts with the table's default values.
  db.prepare("INSERT INTO user_settings (user_id) VALUES (?)").bind(1, id).run();
  tx.commit();
  return id;
}

void AccountStore::set_password_hash(std::int64_t user_id, const std::string& hash,
                                     std::int64_t now) {
  auto db = shared_.connection();
  db.prepare(
        "UPDATE users SET password_hash = ?, updated_at = ?, "
        "token_generation = token_generation + 1 WHERE id = ?")
      .bind(1, hash)
      .bind(2, now)
      .bind(3, user_id)
      .run();
}

// An account without a settings row reads as empty pictures.
UserSettings AccountStore::user_settings(std::int64_t user_id) {
  auto db = shared_.connection();
  auto stmt = db.prepare("SELECT theme_bag_img, card_bag_img FROM user_settings WHERE user_id = ?");
  stmt.bind(1, user_id);
  if (!stmt.step()) {
    return {};
  }
  return UserSettings{stmt.text(0), stmt.text(1)};
}

void AccountStore::update_profile(std::int64_t user_id, const Profile& profile, std::int64_t now) {
  auto db = shared_.connection();
  // An absent birthday keeps the stored one: COALESCE of NULL falls back to the column.
  auto stmt = db.prepare(
      "UPDATE users SET nickname = ?, avatar = ?, gender = ?, motto = ?, "
      "birthday = COALESCE(?, birthday), updated_at = ? WHERE id = ?");
  stmt.bind(1, profile.nickname)
      .bind(2, profile.avatar)
      .bind(3, static_cast<std::int64_t>(profile.gender))
      .bind(4, profile.motto);
  // An empty birthday string is bound as '', which clears the column; only an absent optional
  // binds NULL.
  if (profile.birthday) {
    stmt.bind(5, *profile.birthday);
  } else {
    stmt.bind_null(5);
  }
  stmt.bind(6, now).bind(7, user_id).run();
}

bool AccountStore::set_mobile(std::int64_t user_id, const std::string& mobile, std::int64_t now) {
  return set_unique_column(shared_, "mobile", user_id, mobile, now);
}

bool AccountStore::set_email(std::int64_t user_id, const std::string& email, std::int64_t now) {
  return set_unique_column(shared_, "email", user_id, email, now);
}

std::optional<std::int64_t> AccountStore::user_id_by_email(const std::string& email) {
  auto db = shared_.connection();
  // The `email <> ''` condition means looking up an empty address finds no one, even though many
  // accounts may have no email.
  auto stmt = db.prepare("SELECT id FROM users WHERE email = ? AND email <> ''");
  stmt.bind(1, email);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return stmt.int64(0);
}

void AccountStore::set_ui_picture(std::int64_t user_id, UiPicture which,
                                  const std::string& address) {
  auto db = shared_.connection();
  // Accounts made before settings rows existed get theirs on first write.
  db.prepare("INSERT INTO user_settings (user_id) VALUES (?) ON CONFLICT DO NOTHING")
      .bind(1, user_id)
      .run();
  // Only CardBackground picks the card column; any other value writes the theme picture.
  db.prepare(which == UiPicture::CardBackground
                 ? "UPDATE user_settings SET card_bag_img = ? WHERE user_id = ?"
                 : "UPDATE user_settings SET theme_bag_img = ? WHERE user_id = ?")
      .bind(1, address)
      .bind(2, user_id)
      .run();
}

}  // namespace quoril
