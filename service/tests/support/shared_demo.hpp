#pragma once
// Shortcuts for a test file that runs against its own shared instance of the seeded demo
// service. Include from one test file only: each file that does gets an instance of its own.
#include <string>

#include "client.hpp"
#include "conversations.hpp"
#include "service_process.hpp"

namespace quoril::test {
namespace {

// The shared instance's shortcuts below overload these.
using test::api;
using test::demo_user;

SharedService& shared = share_service(test_args());

std::uint16_t P() {
  return shared.process().port();
}

Signed demo_user(int n) {
  return demo_user(P(), n);
}

HttpReply api(const std::string& path, const Signed& user, const nlohmann::json& body) {
  return api(P(), path, user, body);
}

[[maybe_unused]] std::int64_t product_group() {
  static auto id = group_named(P(), demo_user(1), "产品研发群");
  return id;
}

}  // namespace
}  // namespace quoril::test
