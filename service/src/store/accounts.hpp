#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/shared_db.hpp"

namespace quoril {

struct User {
  std::int64_t id = 0;
  std::string mobile;
  std::string nickname;
  std::string password_hash;
  std::string avatar;
  int gender = 0;
  std::string motto;
  std::string email;
  bool is_qiye = false;  // placed in an organization
  std::int64_t token_generation = 0;
  std::string birthday;  // yyyy-MM-dd, or empty when not set
};

struct UserSettings {
  std::string theme_bag_img;
  std::string card_bag_img;
};

// The fields a user edits on the profile page.
struct Profile {
  std::string nickname;
  std::string avatar;
  int gender = 0;
  std::string motto;
  std::optional<std::string> birthday;  // nothing: leave as it is; empty: clear
};

// The two pictures of the account's appearance settings.
enum class UiPicture { CardBackground, ThemeBackground };

struct NewUser {
  std::string mobile;
  std::string nickname;
  std::string password_hash;
};

// Accounts: users and their personal settings.
class AccountStore {
 public:
  explicit AccountStore(SharedDb& shared) : shared_(shared) {}

  std::optional<User> user_by_id(std::int64_t id);
  std::optional<User> user_by_mobile(const std::string& mobile);
  // Nothing when the mobile is already taken.
  std::optional<std::int64_t> create_user(const NewUser& user, std::int64_t now);
  // Also raises the account's token generation, which revokes every token issued before.
  void set_password_hash(std::int64_t user_id, const std::string& hash, std::int64_t now);
  UserSettings user_settings(std::int64_t user_id);
  void update_profile(std::int64_t user_id, const Profile& profile, std::int64_t now);
  // False when another account already has the number or address.
  bool set_mobile(std::int64_t user_id, const std::string& mobile, std::int64_t now);
  bool set_email(std::int64_t user_id, const std::string& email, std::int64_t now);
  std::optional<std::int64_t> user_id_by_email(const std::string& email);
  void set_ui_picture(std::int64_t user_id, UiPicture which, const std::string& address);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
