/*
 * Drives a running service's account endpoints over HTTP for tests. It reads the public settings,
 * encrypts passwords with the service's key, registers through the SMS-code flow, signs in and
 * looks up a user's uid. Every password goes through encrypted_password, which caches the key so
 * only the first call per port fetches the settings. Failures throw, except in sign_in, which
 * reports a refusal as an empty token.
 */
#include "accounts.hpp"

#include <mutex>
#include <stdexcept>

#include "client.hpp"
#include "password_crypto.hpp"

namespace quoril::test {

nlohmann::json fetch_settings(std::uint16_t port) {
  auto reply = http_request(port, "GET", "/settings.js");
  // The reply is script text around one JSON object, so taking the first '{' through the last '}'
  // keeps nested braces intact.
  auto start = reply.body.find('{');
  auto end = reply.body.rfind('}');
  if (reply.status != 200 || start == std::string::npos || end == std::string::npos) {
    throw std::runtime_error("no settings.js");
  }
  return nlohmann::json::parse(reply.body.substr(start, end - start + 1));
}

std::string encrypted_password(std::uint16_t port, const std::string& password) {
  // The cache holds the key for the last port seen, and a call for another port refetches and
  // replaces it. The key is copied out under the lock, so the encryption runs unlocked.
  static std::mutex mutex;
  static std::string pem;
  static std::uint16_t pem_port = 0;
  std::string key;
  {
    std::lock_guard lock(mutex);
    if (pem_port != port) {
      pem = fetch_settings(port).at("rsaPublicKey").get<std::string>();
      pem_port = port;
    }
    key = pem;
  }
  return encrypt_password(key, password);
}

std::string register_account(std::uint16_t port, const std::string& mobile,
                             const std::string& nickname, const std::string& password) {
  auto code =
      post_json(port, "/api/v1/common/send-sms", {{"mobile", mobile}, {"channel", "register"}});
  if (code.status != 200) {
    throw std::runtime_error("send-sms refused: " + code.body);
  }
  auto reply = post_json(port, "/api/v1/auth/register",
                         {{"nickname", nickname},
                          {"mobile", mobile},
                          {"password", encrypted_password(port, password)},
                          {"sms_code", code.json().at("sms_code")},
                          {"platform", "web"}});
  if (reply.status != 200) {
    throw std::runtime_error("register refused: " + reply.body);
  }
  return reply.json().at("access_token").get<std::string>();
}

std::string sign_in(std::uint16_t port, const std::string& mobile, const std::string& password) {
  auto reply = post_json(
      port, "/api/v1/auth/login",
      {{"mobile", mobile}, {"password", encrypted_password(port, password)}, {"platform", "web"}});
  // Any status other than 200 gives an empty token instead of an exception.
  return reply.status == 200 ? reply.json().at("access_token").get<std::string>() : std::string();
}

std::int64_t uid_of(std::uint16_t port, const std::string& token) {
  auto reply = post_json(port, "/api/v1/user/setting", nlohmann::json::object(), token);
  if (reply.status != 200) {
    throw std::runtime_error("user/setting refused: " + reply.body);
  }
  return reply.json().at("user_info").at("uid").get<std::int64_t>();
}

}  // namespace quoril::test
