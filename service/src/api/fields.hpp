#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "security/keys.hpp"

namespace quoril {

// Request field readers; each throws ApiError(400) with a message naming the field.
std::string require_string(const nlohmann::json& body, const char* name);
std::string require_mobile(const nlohmann::json& body, const char* name = "mobile");
// The RSA-encrypted password field as sent (Base64).
std::string require_encrypted(const nlohmann::json& body, const char* name = "password");
// The RSA-encrypted password field, decrypted.
std::string require_password(const nlohmann::json& body, const ServiceKeys& keys,
                             const char* name = "password");
// A password a user may choose: decrypted and within the length rules.
std::string require_new_password(const nlohmann::json& body, const ServiceKeys& keys,
                                 const char* name = "password");

bool is_mobile(const std::string& text);

}  // namespace quoril
