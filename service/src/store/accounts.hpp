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
  bool is_qiye = false;
  std::int64_t token_generation = 0;
};

struct UserSettings {
  std::string theme_bag_img;
  std::string card_bag_img;
};

struct NewUser {
  std::string mobile;
  std::string nickname;
  std::string password_hash;
  bool is_qiye = false;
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

 private:
  SharedDb& shared_;
};

}  // namespace quoril
