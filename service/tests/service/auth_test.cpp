#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "accounts.hpp"
#include "client.hpp"
#include "service_process.hpp"

namespace quoril::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDemoMobile = "13800000001";

HttpReply login(std::uint16_t on_port, const std::string& mobile, const std::string& password) {
  return post_json(on_port, "/api/v1/auth/login",
                   {{"mobile", mobile},
                    {"password", encrypted_password(on_port, password)},
                    {"platform", "web"}});
}

TEST(PasswordHashing, ABurstOfSignInsIsBoundedAndOtherRequestsStayFast) {
  // Real hashing cost, one hashing thread and room for one waiting sign-in.
  ServiceProcess busy(
      test_args({"--password-hash", "interactive", "--hash-threads", "1", "--hash-queue", "1"}));
  auto token = sign_in(busy.port(), kDemoMobile, kDemoPassword);
  ASSERT_FALSE(token.empty());

  constexpr int kBurst = 12;
  std::atomic<int> refused{0};
  std::atomic<int> signed_in{0};
  std::vector<HttpReply> replies(kBurst);
  std::vector<std::thread> clients;
  for (int i = 0; i < kBurst; ++i) {
    clients.emplace_back([&, i] {
      replies[i] = login(busy.port(), kDemoMobile, kDemoPassword);
      ++(replies[i].status == 503 ? refused : signed_in);
    });
  }
  // A refusal means the hashing thread is busy and one sign-in waits behind it.
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (refused == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  auto setting = post_json(busy.port(), "/api/v1/user/setting", nlohmann::json::object(), token);
  int finished_when_answered = refused + signed_in;
  for (auto& client : clients) {
    client.join();
  }

  EXPECT_GT(refused, 0);
  EXPECT_GT(signed_in, 0);
  EXPECT_EQ(setting.status, 200);
  EXPECT_LT(finished_when_answered, kBurst) << "other requests do not wait for the hashing";
  for (const auto& reply : replies) {
    ASSERT_TRUE(reply.status == 200 || reply.status == 503) << reply.body;
    if (reply.status == 503) {
      EXPECT_EQ(reply.json()["code"], 503);
      EXPECT_NE(reply.json()["message"].get<std::string>().find("服务器繁忙"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace quoril::test
