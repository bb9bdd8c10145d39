/*
 * Chat-API helpers built on the account helpers. They sign in seeded demo users or register fresh
 * ones, post authenticated calls under /api/v1/, and read session lists and paged history. Status
 * checks are non-fatal gtest expectations, so a failure is recorded and the helper still returns
 * what it parsed.
 */
#include "conversations.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "accounts.hpp"
#include "service_process.hpp"

namespace quoril::test {

Signed demo_user(std::uint16_t port, int n) {
  // n is appended to the prefix, so n = 3 signs in "13800000003".
  auto token = sign_in(port, "1380000000" + std::to_string(n), kDemoPassword);
  return {token, uid_of(port, token)};
}

HttpReply api(std::uint16_t port, const std::string& path, const Signed& user,
              const nlohmann::json& body) {
  return post_json(port, "/api/v1/" + path, body, user.token);
}

nlohmann::json sessions(std::uint16_t port, const Signed& user) {
  auto reply = api(port, "talk/session-list", user, nlohmann::json::object());
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json()["items"];
}

nlohmann::json find_session(const nlohmann::json& items, int talk_mode, std::int64_t to_from_id) {
  for (const auto& item : items) {
    if (item["talk_mode"] == talk_mode && item["to_from_id"] == to_from_id) {
      return item;
    }
  }
  return nullptr;
}

std::int64_t group_named(std::uint16_t port, const Signed& user, const std::string& name) {
  for (const auto& item : sessions(port, user)) {
    if (item["talk_mode"] == 2 && item["name"] == name) {
      return item["to_from_id"];
    }
  }
  ADD_FAILURE() << "no group " << name;
  return 0;
}

nlohmann::json records(std::uint16_t port, const Signed& user, int talk_mode,
                       std::int64_t to_from_id, std::int64_t cursor, int limit) {
  auto reply = api(
      port, "message/records", user,
      {{"talk_mode", talk_mode}, {"to_from_id", to_from_id}, {"cursor", cursor}, {"limit", limit}});
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json();
}

std::vector<nlohmann::json> all_pages(std::uint16_t port, const Signed& user, int talk_mode,
                                      std::int64_t to_from_id, int limit) {
  // Cursor 0 asks for the first page. Each full page's cursor must equal its last item's sequence,
  // and it becomes the next request's cursor.
  std::int64_t cursor = 0;
  std::vector<nlohmann::json> all;
  for (int guard = 0; guard < 1000; ++guard) {
    auto page = records(port, user, talk_mode, to_from_id, cursor, limit);
    for (const auto& item : page["items"]) {
      all.push_back(item);
    }
    // A short page ends the paging. With limit 30 and 65 messages, the pages hold 30, 30 and 5.
    // With exactly 60, the third page is empty and must echo the cursor it was sent.
    if (page["items"].size() < static_cast<std::size_t>(limit)) {
      EXPECT_EQ(page["cursor"],
                page["items"].empty() ? nlohmann::json(cursor) : all.back()["sequence"]);
      return all;
    }
    EXPECT_EQ(page["cursor"], all.back()["sequence"]);
    cursor = page["cursor"];
  }
  ADD_FAILURE() << "paging never ended";
  return all;
}

Signed outsider(std::uint16_t port) {
  // The counter keeps mobiles distinct within one process: the first call uses "13711111001", the
  // second "13711111002".
  static int next = 0;
  auto token =
      register_account(port, "1371111" + std::to_string(1000 + ++next), "路人", "pw-123456");
  return {token, uid_of(port, token)};
}

bool is_datetime(const std::string& text) {
  // regex_match needs the whole string to fit, and only the digit layout is checked, so a month of
  // 13 still matches.
  static const std::regex pattern(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  return std::regex_match(text, pattern);
}

}  // namespace quoril::test
