#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "security/keys.hpp"

namespace quoril {

// Request field readers; each throws ApiError(400) with a message naming the field.
std::string require_string(const nlohmann::json& body, const char* name);
// As require_string, without surrounding blanks (spaces, tabs, line breaks).
std::string require_trimmed(const nlohmann::json& body, const char* name);
// A display name: trimmed, not empty, at most 30 characters.
std::string require_nickname(const nlohmann::json& body);
std::string require_mobile(const nlohmann::json& body, const char* name = "mobile");
// The RSA-encrypted password field as sent (Base64).
std::string require_encrypted(const nlohmann::json& body, const char* name = "password");
// A password a user chooses, from its encrypted form: decrypted and within the length rules.
std::string decrypt_new_password(const ServiceKeys& keys, const std::string& encrypted);

bool is_mobile(const std::string& text);

}  // namespace quoril
