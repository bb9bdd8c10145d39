#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <thread>

#include "accounts.hpp"
#include "client.hpp"
#include "service_process.hpp"

namespace quoril::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDemoMobile = "13800000001";

SharedService& shared = share_service(test_args());

std::uint16_t port() {
  return shared.process().port();
}

// A mobile no other test of this binary uses.
std::string fresh_mobile() {
  static int next = 0;
  return "1360000" + std::to_string(1000 + ++next);
}

std::string base64(const std::string& raw) {
  std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                    raw.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

HttpReply login_raw(const std::string& mobile, const std::string& password_field) {
  return post_json(port(), "/api/v1/auth/login",
                   {{"mobile", mobile}, {"password", password_field}, {"platform", "web"}});
}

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

TEST(SignIn, EveryCredentialFailureLooksTheSameAndCounts) {
  auto mobile = fresh_mobile();
  register_account(port(), mobile, "戊", "right-pass");
  std::string below_modulus(256, '\x5a');
  below_modulus[0] = '\0';  // decrypts to a block whose padding is wrong
  const std::vector<std::pair<std::string, std::string>> failures{
      {"not base64", "***"},
      {"short block", base64("not rsa")},
      {"bad padding", base64(below_modulus)},
      {"empty password", encrypted_password(port(), "")},
      {"wrong password", encrypted_password(port(), "wrong-pass")},
  };
  auto expected = login_raw(fresh_mobile(), encrypted_password(port(), "right-pass"));
  EXPECT_EQ(expected.status, 400) << "unknown account";
  for (const auto& [name, field] : failures) {
    auto reply = login_raw(mobile, field);
    EXPECT_EQ(reply.status, expected.status) << name;
    EXPECT_EQ(reply.body, expected.body) << name;
  }
  // Five failures of any kind lock the account's sign-in, even with the right password.
  EXPECT_EQ(login(port(), mobile, "right-pass").status, 429);
}

TEST(Register, PasswordLengthCountsCharactersNotBytes) {
  auto mobile = fresh_mobile();
  auto code =
      post_json(port(), "/api/v1/common/send-sms", {{"mobile", mobile}, {"channel", "register"}});
  ASSERT_EQ(code.status, 200) << code.body;
  auto attempt = [&](const std::string& password) {
    return post_json(port(), "/api/v1/auth/register",
                     {{"nickname", "己"},
                      {"mobile", mobile},
                      {"password", encrypted_password(port(), password)},
                      {"sms_code", code.json()["sms_code"]}});
  };
  auto short_one = attempt("密码12");  // 4 characters in 8 bytes
  EXPECT_EQ(short_one.status, 400);
  EXPECT_NE(short_one.body.find("至少需要 6 个字符"), std::string::npos) << short_one.body;
  EXPECT_EQ(attempt("密码密码密码").status, 200);
  EXPECT_FALSE(sign_in(port(), mobile, "密码密码密码").empty());
}

TEST(Register, OnlyCodeHoldersLearnAboutThePasswordAndEachAnswerCostsAGuess) {
  auto mobile = fresh_mobile();
  auto sms =
      post_json(port(), "/api/v1/common/send-sms", {{"mobile", mobile}, {"channel", "register"}});
  ASSERT_EQ(sms.status, 200) << sms.body;
  auto code = sms.json()["sms_code"].get<std::string>();
  auto attempt = [&](const std::string& with_code, const std::string& password_field) {
    return post_json(port(), "/api/v1/auth/register",
                     {{"nickname", "庚"},
                      {"mobile", mobile},
                      {"password", password_field},
                      {"sms_code", with_code}})
        .json()["message"]
        .get<std::string>();
  };
  auto wrong_code = code == "000000" ? "000001" : "000000";
  EXPECT_NE(attempt(wrong_code, "***").find("验证码不正确"), std::string::npos)
      << "a ciphertext is not even looked at without the code";
  for (int i = 1; i < 5; ++i) {
    EXPECT_NE(attempt(code, base64("not rsa")).find("密码无法解密"), std::string::npos);
  }
  EXPECT_NE(attempt(code, encrypted_password(port(), "good-password")).find("验证码不正确"),
            std::string::npos)
      << "the code is spent after five refusals";
}

}  // namespace
}  // namespace quoril::test
