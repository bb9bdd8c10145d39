#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "store/accounts.hpp"

namespace quoril {

// The account of a signed-in caller; ApiError(401) when it is gone while his token lived.
User require_account(AccountStore& accounts, std::int64_t uid);

// Readers of the account's own fields; each throws ApiError(400) naming the field.

// The profile form: nickname (trimmed, required), then avatar, gender, motto and birthday, each
// kept from `current` when absent (a null or empty birthday clears it).
Profile require_profile(const nlohmann::json& body, const User& current, std::int64_t now);

// Empty (no picture) or the address of a picture the media upload stored: profile pictures
// never point at anything the service did not sniff and keep itself.
std::string require_picture_address(const nlohmann::json& body, const char* name);

// A plain mailbox address, trimmed and in lower case; nothing a mail header could be split on.
std::string require_email(const nlohmann::json& body, const char* name = "email");

// yyyy-MM-dd of a real day from 1900-01-01 to the day of `now` (UTC).
bool is_birthday(const std::string& text, std::int64_t now);

}  // namespace quoril
