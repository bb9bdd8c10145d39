#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client.hpp"

namespace quoril::test {

// A signed-in user of a running service.
struct Signed {
  std::string token;
  std::int64_t uid = 0;
};

// Demo user n (1…5) of a service started with test_args().
Signed demo_user(std::uint16_t port, int n);
// A newly registered user with no friends and no groups.
Signed outsider(std::uint16_t port);

HttpReply api(std::uint16_t port, const std::string& path, const Signed& user,
              const nlohmann::json& body);

// The user's session list (items).
nlohmann::json sessions(std::uint16_t port, const Signed& user);
// The session with this key in a session list, or null.
nlohmann::json find_session(const nlohmann::json& items, int talk_mode, std::int64_t to_from_id);
// The id of a group in the user's session list, by name.
std::int64_t group_named(std::uint16_t port, const Signed& user, const std::string& name);

// One history page (the whole reply).
nlohmann::json records(std::uint16_t port, const Signed& user, int talk_mode,
                       std::int64_t to_from_id, std::int64_t cursor, int limit);
// Every message of the conversation the user sees, newest first, fetched in pages of `limit`;
// checks each reply's cursor on the way.
std::vector<nlohmann::json> all_pages(std::uint16_t port, const Signed& user, int talk_mode,
                                      std::int64_t to_from_id, int limit);

// "YYYY-MM-DD HH:mm:ss"
bool is_datetime(const std::string& text);

}  // namespace quoril::test
