#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "store/sqlite.hpp"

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

// All persistent state, behind one lock. Callers never see SQL.
class Store {
 public:
  explicit Store(const std::filesystem::path& database_file);

  std::optional<User> user_by_id(std::int64_t id);
  std::optional<User> user_by_mobile(const std::string& mobile);
  // Nothing when the mobile is already taken.
  std::optional<std::int64_t> create_user(const NewUser& user, std::int64_t now);
  void set_password_hash(std::int64_t user_id, const std::string& hash, std::int64_t now);
  UserSettings user_settings(std::int64_t user_id);

  void add_friendship(std::int64_t a, std::int64_t b, std::int64_t now);
  // Friends, or members of one group: the pairs allowed to see each other's typing.
  bool share_conversation(std::int64_t a, std::int64_t b);

  int unread_contact_applies(std::int64_t user_id);
  int unread_group_applies(std::int64_t user_id);

  std::optional<std::string> meta(const std::string& key);
  void set_meta(const std::string& key, const std::string& value);

 private:
  std::mutex mutex_;
  Database db_;
};

}  // namespace quoril
