#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <regex>
#include <thread>
#include <utility>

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

HttpReply post_from(std::uint16_t on_port, const std::string& client, const std::string& path,
                    const nlohmann::json& body) {
  return http_request(on_port, "POST", path, body.dump(),
                      {{"Content-Type", "application/json"}, {"X-Forwarded-For", client}});
}

// Behind the deployment's reverse proxy every request comes from the proxy's address: the
// limits must count the client it names, and only when the proxy is one the operator trusts.
TEST(ClientAddress, LimitsCountTheClientBehindATrustedProxy) {
  ServiceProcess behind_proxy(test_args({"--trusted-proxy", "127.0.0.0/8,::1"}));
  auto on = behind_proxy.port();
  auto owner = fresh_mobile();
  register_account(on, owner, "辛", "right-pass");
  auto login_from = [&](const std::string& client, const std::string& mobile,
                        const std::string& password) {
    return post_from(
        on, client, "/api/v1/auth/login",
        {{"mobile", mobile}, {"password", encrypted_password(on, password)}, {"platform", "web"}});
  };
  // A stranger fails on made-up numbers until his address is held back, lying about what
  // came before the proxy's entry.
  HttpReply last;
  for (int i = 0; i < 21; ++i) {
    last = login_from("10.9.9." + std::to_string(i) + ", 198.51.100.7",
                      "1350000" + std::to_string(2000 + i), "guess");
  }
  EXPECT_EQ(last.status, 429) << last.body;
  EXPECT_EQ(login_from("198.51.100.8", owner, "right-pass").status, 200)
      << "another client behind the same proxy is not held back";

  // The daily codes per client address, likewise.
  for (int i = 0; i < 30; ++i) {
    auto sms =
        post_from(on, "198.51.100.7", "/api/v1/common/send-sms",
                  {{"mobile", "1350000" + std::to_string(3000 + i)}, {"channel", "register"}});
    ASSERT_EQ(sms.status, 200) << i << sms.body;
  }
  auto capped = post_from(on, "198.51.100.7", "/api/v1/common/send-sms",
                          {{"mobile", "13500003999"}, {"channel", "register"}});
  EXPECT_EQ(capped.status, 429);
  EXPECT_EQ(capped.json()["message"], "今日获取验证码次数过多，请明天再试");
  EXPECT_EQ(post_from(on, "198.51.100.8", "/api/v1/common/send-sms",
                      {{"mobile", "13500003999"}, {"channel", "register"}})
                .status,
            200);
}

// Without --trusted-proxy the header is anyone's to write and changes nothing: the shared
// service counts the loopback peer, whatever it claims to forward.
TEST(ClientAddress, TheHeaderOfAnUntrustedPeerIsIgnored) {
  ServiceProcess alone(test_args());
  auto on = alone.port();
  for (int i = 0; i < 20; ++i) {
    post_from(on, "198.51.100." + std::to_string(i), "/api/v1/auth/login",
              {{"mobile", "1350000" + std::to_string(4000 + i)},
               {"password", encrypted_password(on, "guess")},
               {"platform", "web"}});
  }
  auto held = post_from(on, "203.0.113.1", "/api/v1/auth/login",
                        {{"mobile", kDemoMobile},
                         {"password", encrypted_password(on, kDemoPassword)},
                         {"platform", "web"}});
  EXPECT_EQ(held.status, 429) << held.body;
}

// `text` with each run of digits as one "#".
std::string without_digits(const std::string& text) {
  static const std::regex digits("[0-9]+");
  return std::regex_replace(text, digits, "#");
}

// In production send-sms tells nobody whether a number has an account: a registered and an
// unregistered number get the same answer after the same limits. The owner of a registered
// number is told by SMS that someone asked; an unregistered number gets nothing.
TEST(Enumeration, SendSmsAnswersTheSameForEveryNumberInProduction) {
  ServiceProcess production({"--password-hash", "minimal", "--threads", "2", "--seed", "demo",
                             "--demo-password", kDemoPassword});
  auto on = production.port();
  auto sms = [&](const std::string& mobile, const std::string& channel) {
    return post_json(on, "/api/v1/common/send-sms", {{"mobile", mobile}, {"channel", channel}});
  };
  const std::string registered = kDemoMobile;
  const std::string other_registered = "13800000002";
  const std::string unregistered = "13500005001";
  for (const char* channel : {"register", "change_account", "forget_account"}) {
    auto a = sms(registered, channel);
    auto b = sms(unregistered, channel);
    EXPECT_EQ(a.status, 200) << channel << a.body;
    EXPECT_EQ(std::tie(a.status, a.body), std::tie(b.status, b.body)) << channel;
    auto again_a = sms(registered, channel);
    auto again_b = sms(unregistered, channel);
    EXPECT_EQ(again_a.status, 429) << channel << " the resend gap applies to both";
    // The seconds left may differ by one: the two were sent a moment apart.
    EXPECT_EQ(std::make_pair(again_a.status, without_digits(again_a.body)),
              std::make_pair(again_b.status, without_digits(again_b.body)))
        << channel;
  }
  // Lines of the stand-in gateway: a notice instead of a code where the number has an account,
  // nothing where a code for it would be of no use and nobody to tell.
  ASSERT_EQ(sms(other_registered, "forget_account").status, 200);
  ASSERT_TRUE(production.wait_for_line("sms: to " + other_registered, 5s));
  std::vector<std::string> to_registered;
  std::vector<std::string> to_unregistered;
  for (const auto& line : production.lines()) {
    if (line.find("sms: to " + registered) != std::string::npos) {
      to_registered.push_back(line);
    }
    if (line.find("sms: to " + unregistered) != std::string::npos) {
      to_unregistered.push_back(line);
    }
  }
  ASSERT_EQ(to_registered.size(), 3u);
  EXPECT_NE(to_registered[0].find("channel register notice "), std::string::npos);
  EXPECT_NE(to_registered[1].find("channel change_account notice "), std::string::npos);
  EXPECT_NE(to_registered[2].find("channel forget_account code "), std::string::npos);
  ASSERT_EQ(to_unregistered.size(), 2u);
  EXPECT_NE(to_unregistered[0].find("channel register code "), std::string::npos);
  EXPECT_NE(to_unregistered[1].find("channel change_account code "), std::string::npos);

  // Registering the taken number, or resetting the free one, with a guessed code answers like
  // any wrong code.
  auto guess = [&](const std::string& path, const std::string& mobile) {
    return post_json(on, path,
                     {{"nickname", "壬"},
                      {"mobile", mobile},
                      {"password", encrypted_password(on, "good-password")},
                      {"sms_code", "000000"}})
        .body;
  };
  EXPECT_EQ(guess("/api/v1/auth/register", registered),
            guess("/api/v1/auth/register", "13500005002"));
  EXPECT_EQ(guess("/api/v1/auth/forget", unregistered),
            guess("/api/v1/auth/forget", other_registered));
}

// Profiles cannot be walked by trying user ids in turn: each user has a budget of lookups.
TEST(Enumeration, ContactDetailIsLimitedPerUser) {
  auto walker_token = register_account(port(), fresh_mobile(), "癸", "walker-pass");
  auto other_token = register_account(port(), fresh_mobile(), "子", "other-pass");
  auto self = uid_of(port(), walker_token);
  HttpReply last;
  int answered = 0;
  for (std::int64_t id = 1; id <= 40; ++id) {
    last = post_json(port(), "/api/v1/contact/detail", {{"user_id", 100000 + id}}, walker_token);
    if (last.status == 429) {
      break;
    }
    ++answered;
  }
  EXPECT_EQ(answered, 30) << "misses count too";
  EXPECT_EQ(last.status, 429);
  EXPECT_EQ(last.json()["message"], "查看用户资料过于频繁，请稍后再试");
  EXPECT_EQ(post_json(port(), "/api/v1/contact/detail", {{"user_id", self}}, walker_token).status,
            200)
      << "one's own profile is not counted";
  EXPECT_EQ(post_json(port(), "/api/v1/contact/detail", {{"user_id", self}}, other_token).status,
            200)
      << "the others keep their budget";
}

}  // namespace
}  // namespace quoril::test
