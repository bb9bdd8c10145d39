#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace quoril::test {

// What a client learns from /settings.js.
nlohmann::json fetch_settings(std::uint16_t port);
std::string encrypted_password(std::uint16_t port, const std::string& password);

// The full registration flow (code, then register); returns the access token.
std::string register_account(std::uint16_t port, const std::string& mobile,
                             const std::string& nickname, const std::string& password);
// Returns the access token, or empty when sign-in was refused.
std::string sign_in(std::uint16_t port, const std::string& mobile, const std::string& password);
std::int64_t uid_of(std::uint16_t port, const std::string& token);

}  // namespace quoril::test
