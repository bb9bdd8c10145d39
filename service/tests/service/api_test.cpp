/*
 * Drives the running service over HTTP and WebSocket to check sign-in, registration, tokens,
 * verification codes, password reset, request validation, cross-origin headers and restarts. Most
 * tests share one service process, reached through service() and port(), so state such as lockouts
 * and send cooldowns builds up across tests. The last test starts its own process. Helpers from
 * the client header send requests, encrypt passwords and sign in. instance_tokens() reads the
 * instance's token secret so a test can mint tokens for chosen times, and fresh_mobile() gives
 * each new account a distinct number.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "accounts.hpp"
#include "client.hpp"
#include "security/tokens.hpp"
#include "service_process.hpp"

namespace quoril::test {
namespace {

// Mobile of a seeded organization account that signs in with kDemoPassword; several tests sign in
// with it, and DemoOrganizationAccountsSignIn expects is_qiye to be true for it.
constexpr const char* kDemoMobile = "13800000001";

// Bound once at static initialisation, so every test in this file that calls service() or port()
// reaches the same process.
SharedService& shared = share_service(test_args());

ServiceProcess& service() {
  return shared.process();
}

std::uint16_t port() {
  return service().port();
}

// A mobile no other test of this run uses.
std::string fresh_mobile() {
  // The counter is per process and starts at zero, so the first call gives 13700001001 and the
  // second 13700001002. Numbers stay 11 digits only while next is below 9000.
  static int next = 0;
  return "1370000" + std::to_string(1000 + ++next);
}

// Thirty days in seconds, 2,592,000. It is passed to TokenService as the session limit, which the
// near-expiry test relies on when it checks that a session is not extended.
constexpr std::int64_t kSessionLifetime = 30 * 24 * 3600;

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Tokens as the running instance would sign them, at any point in time.
TokenService instance_tokens() {
  // Binary mode keeps the secret's bytes exactly as stored, so tokens signed here verify on the
  // instance.
  std::ifstream in(service().data_dir() / "keys" / "token_secret", std::ios::binary);
  std::stringstream secret;
  secret << in.rdbuf();
  // 7200 s matches the expires_in that login returns, and 1800 s is its last quarter, which the
  // renewal test depends on. If the instance used other durations, the minted tokens would be
  // judged differently.
  return TokenService(secret.str(), std::chrono::seconds(7200), std::chrono::seconds(1800),
                      std::chrono::seconds(kSessionLifetime));
}

// Reads the caller's profile and settings. Other tests also use it as the simplest authenticated
// call when checking tokens and renewal headers.
HttpReply setting(const std::string& token) {
  return post_json(port(), "/api/v1/user/setting", nlohmann::json::object(), token);
}

TEST(AuthApi, RegisterThenSignInRoundTrip) {
  auto mobile = fresh_mobile();
  // The nickname is sent with surrounding spaces; the check below expects it stored trimmed.
  auto token = register_account(port(), mobile, " 新同事 ", "secret-123");
  auto info = setting(token);
  ASSERT_EQ(info.status, 200) << info.body;
  auto reply = info.json();
  EXPECT_EQ(reply["user_info"]["nickname"], "新同事");
  EXPECT_EQ(reply["user_info"]["mobile"], mobile);
  EXPECT_EQ(reply["user_info"]["is_qiye"], false);
  EXPECT_EQ(reply["user_info"]["gender"], 0);
  EXPECT_EQ(reply["setting"]["theme_bag_img"], "");
  EXPECT_EQ(reply["setting"]["card_bag_img"], "");

  // Signs in again with the same password to get a second token that does not come from
  // registration.
  auto login = post_json(port(), "/api/v1/auth/login",
                         {{"mobile", mobile},
                          {"password", encrypted_password(port(), "secret-123")},
                          {"platform", "web"}});
  ASSERT_EQ(login.status, 200) << login.body;
  EXPECT_EQ(login.json()["expires_in"], 7200);
  auto second = login.json()["access_token"].get<std::string>();
  // Both tokens must resolve to the uid that setting reported for the new account.
  EXPECT_EQ(uid_of(port(), second), reply["user_info"]["uid"]);
  // A brand-new account starts with no pending friend or group applications.
  for (const char* path : {"/api/v1/contact-apply/unread-num", "/api/v1/group-apply/unread-num"}) {
    auto num = post_json(port(), path, nlohmann::json::object(), second);
    ASSERT_EQ(num.status, 200) << path;
    EXPECT_EQ(num.json(), (nlohmann::json{{"num", 0}})) << path;
  }
}

TEST(AuthApi, DemoOrganizationAccountsSignIn) {
  auto token = sign_in(port(), kDemoMobile, kDemoPassword);
  ASSERT_FALSE(token.empty());
  auto reply = setting(token).json();
  EXPECT_EQ(reply["user_info"]["nickname"], "李明");
  EXPECT_EQ(reply["user_info"]["is_qiye"], true);
}

TEST(AuthApi, WrongCredentialsDoNotRevealWhetherTheMobileExists) {
  auto login = [](const std::string& mobile) {
    return post_json(port(), "/api/v1/auth/login",
                     {{"mobile", mobile}, {"password", encrypted_password(port(), "wrong-pw")}});
  };
  // The first mobile belongs to a seeded account and the second to none. Equal bodies show that
  // the reply does not reveal which is which.
  auto known = login("13800000002");
  auto unknown = login("13911112222");
  EXPECT_EQ(known.status, 400);
  EXPECT_EQ(known.body, unknown.body);
  EXPECT_EQ(known.json()["message"], "手机号或密码不正确");
}

TEST(AuthApi, RepeatedFailuresLockOnlyThatMobile) {
  auto mobile = fresh_mobile();
  register_account(port(), mobile, "甲", "right-pass");
  // Five wrong passwords in a row. The sixth attempt below is refused with 429 even though its
  // password is right.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(sign_in(port(), mobile, "wrong-pass").empty());
  }
  auto locked =
      post_json(port(), "/api/v1/auth/login",
                {{"mobile", mobile}, {"password", encrypted_password(port(), "right-pass")}});
  EXPECT_EQ(locked.status, 429);
  EXPECT_NE(locked.json()["message"].get<std::string>().find("登录失败次数过多"),
            std::string::npos);
  // A different seeded mobile still signs in, so the lock applies per mobile and not to the whole
  // client.
  EXPECT_FALSE(sign_in(port(), "13800000003", kDemoPassword).empty());
}

TEST(AuthApi, MissingUnknownOrExpiredTokensGet401) {
  auto tokens = instance_tokens();
  auto uid = uid_of(port(), sign_in(port(), kDemoMobile, kDemoPassword));
  // Each case must be rejected: no header, an empty bearer, garbage, a valid token under the Basic
  // scheme, a token signed with a foreign 32-byte secret, one issued 7201 s ago (one second past
  // the 7200 s lifetime), and one carrying generation -1 instead of 0.
  const std::vector<std::pair<std::string, Headers>> cases{
      {"no header", {}},
      {"empty bearer", {{"Authorization", "Bearer "}}},
      {"garbage", {{"Authorization", "Bearer abc.def"}}},
      {"other scheme", {{"Authorization", "Basic " + tokens.sign_in(uid, 0, now_seconds())}}},
      {"other secret",
       {{"Authorization",
         "Bearer " + TokenService(std::string(32, 'x'), std::chrono::seconds(7200),
                                  std::chrono::seconds(1), std::chrono::seconds(kSessionLifetime))
                         .sign_in(uid, 0, now_seconds())}}},
      {"expired", {{"Authorization", "Bearer " + tokens.sign_in(uid, 0, now_seconds() - 7201)}}},
      {"older generation", {{"Authorization", "Bearer " + tokens.sign_in(uid, -1, now_seconds())}}},
  };
  // Every rejection must give 401 both in the status and in the body's code field, with a
  // non-empty message.
  for (const auto& [name, headers] : cases) {
    auto reply = http_request(port(), "POST", "/api/v1/user/setting", "{}", headers);
    EXPECT_EQ(reply.status, 401) << name;
    EXPECT_EQ(reply.json()["code"], 401) << name;
    EXPECT_FALSE(reply.json()["message"].get<std::string>().empty()) << name;
  }
}

TEST(AuthApi, TokenNearExpiryIsReissuedAndTheOldOneKeepsWorking) {
  auto tokens = instance_tokens();
  auto fresh = sign_in(port(), kDemoMobile, kDemoPassword);
  auto uid = uid_of(port(), fresh);
  // A freshly issued token is not renewed, so the header is empty.
  EXPECT_EQ(setting(fresh).header("refresh-access-token"), "");

  auto ageing = tokens.sign_in(uid, 0, now_seconds() - 6000);  // 1200 s left: the last quarter
  auto reply = setting(ageing);
  ASSERT_EQ(reply.status, 200);
  auto renewed = reply.header("refresh-access-token");
  ASSERT_FALSE(renewed.empty());
  // The renewal header pair gives the new token and its 7200 s lifetime.
  EXPECT_EQ(reply.header("refresh-access-expires-at"), "7200");
  EXPECT_EQ(uid_of(port(), renewed), uid);
  // The renewed token is itself fresh, so using it triggers no further renewal.
  EXPECT_EQ(setting(renewed).header("refresh-access-token"), "");
  // Reissuing does not revoke the ageing token; it stays valid until its own expiry.
  EXPECT_EQ(setting(ageing).status, 200);

  // A session that began almost 30 days ago is not extended any further.
  auto now = now_seconds();
  // The session starts kSessionLifetime - 1000 s ago and the token is 6200 s old, leaving 1000 s,
  // inside the renewal quarter. No new token is given because the session has only 1000 s left
  // before its 30-day limit.
  auto last = setting(tokens.issue(uid, 0, now - kSessionLifetime + 1000, now - 6200));
  ASSERT_EQ(last.status, 200);
  EXPECT_EQ(last.header("refresh-access-token"), "");
}

TEST(AuthApi, MalformedRequestsGetClearErrorsAndTheServiceKeepsServing) {
  struct Case {
    std::string path;
    std::string body;
    int status;
    std::string message_part;
  };
  auto good_password = encrypted_password(port(), "whatever-1");
  // Builds a login body with a fixed mobile and a raw JSON value for the password, so non-string
  // passwords can be sent.
  auto login_with = [](const std::string& password_json) {
    return R"({"mobile":"13800000001","password":)" + password_json + "}";
  };
  // Bodies are sent verbatim rather than built as JSON objects, so malformed JSON reaches the
  // server. Each case names the expected status and a substring of the error message.
  const std::vector<Case> cases{
      {"/api/v1/auth/login", "{not json", 400, "JSON"},
      {"/api/v1/auth/login", "[1,2]", 400, "JSON 对象"},
      {"/api/v1/auth/login", R"({"password":")" + good_password + R"("})", 400, "mobile"},
      {"/api/v1/auth/login", R"({"mobile":13800000001,"password":"x"})", 400, "mobile"},
      {"/api/v1/auth/login", R"({"mobile":"12345","password":"x"})", 400, "手机号格式不正确"},
      {"/api/v1/auth/login", R"({"mobile":"13800000001"})", 400, "password"},
      {"/api/v1/auth/login", login_with("false"), 400, "密码无法加密"},
      {"/api/v1/auth/register", R"({"mobile":"13900000009","nickname":"  ","sms_code":"1"})", 400,
       "昵称不能为空"},
      {"/api/v1/common/send-sms", R"({"mobile":"13900000009","channel":"bogus"})", 400,
       "不支持的验证码类型"},
      {"/api/v1/common/send-sms", R"({"mobile":"13900000009"})", 400, "channel"},
      {"/api/v1/no/such-path", "{}", 404, "接口不存在"},
  };
  for (const auto& c : cases) {
    auto reply =
        http_request(port(), "POST", c.path, c.body, {{"Content-Type", "application/json"}});
    EXPECT_EQ(reply.status, c.status) << c.path << " " << c.body;
    // The third argument turns off exceptions, so a non-JSON reply fails the assertion below
    // instead of aborting the test.
    auto json = nlohmann::json::parse(reply.body, nullptr, false);
    ASSERT_TRUE(json.is_object()) << reply.body;
    EXPECT_EQ(json["code"], c.status);
    EXPECT_NE(json["message"].get<std::string>().find(c.message_part), std::string::npos)
        << c.body << " → " << reply.body;
  }
  // A wrong method on a known path gives 405, which is distinct from the 404 for unknown paths
  // above.
  EXPECT_EQ(http_request(port(), "GET", "/api/v1/auth/login").status, 405);
  // After all the bad requests the service still serves normal sign-ins.
  EXPECT_FALSE(sign_in(port(), kDemoMobile, kDemoPassword).empty());
}

TEST(AuthApi, OversizedAndBrokenHttpIsRefusedWithoutHarm) {
  // One byte over 1 MiB (1,048,577 bytes); it is expected to be refused with 413.
  std::string big(1024 * 1024 + 1, ' ');
  auto reply = http_request(port(), "POST", "/api/v1/auth/login", big);
  EXPECT_EQ(reply.status, 413);
  EXPECT_EQ(reply.json()["code"], 413);
  // Sends bytes that are not a valid request line. rfind with position 0 checks that the reply
  // begins with a 400 status line.
  auto garbage = raw_exchange(port(), "THIS IS NOT HTTP\r\n\r\n");
  EXPECT_EQ(garbage.rfind("HTTP/1.1 400", 0), 0u) << garbage;
  // A static file is still served afterwards, showing that the service kept running.
  EXPECT_EQ(http_request(port(), "GET", "/settings.js").status, 200);
}

TEST(AuthApi, VerificationCodeRules) {
  auto sms = [](const std::string& mobile, const std::string& channel) {
    return post_json(port(), "/api/v1/common/send-sms", {{"mobile", mobile}, {"channel", channel}});
  };
  // The channels check opposite conditions. register and change_account refuse a mobile that
  // already has an account, and forget_account refuses one that has none.
  EXPECT_NE(sms(kDemoMobile, "register").body.find("该手机号已注册"), std::string::npos);
  EXPECT_NE(sms(kDemoMobile, "change_account").body.find("已被其他账号绑定"), std::string::npos);
  EXPECT_NE(sms("13911110000", "forget_account").body.find("该手机号未注册"), std::string::npos);

  auto mobile = fresh_mobile();
  auto first = sms(mobile, "register");
  ASSERT_EQ(first.status, 200);
  // The shared test service returns the code in the reply, and it is six characters long.
  EXPECT_EQ(first.json()["sms_code"].get<std::string>().size(), 6u);
  // A second request for the same mobile straight away is rate-limited.
  auto again = sms(mobile, "register");
  EXPECT_EQ(again.status, 429);
  EXPECT_NE(again.body.find("秒后再试"), std::string::npos);

  auto code = first.json()["sms_code"].get<std::string>();
  // Chooses a code that is sure to differ from the real one.
  auto wrong = code == "000000" ? "000001" : "000000";
  auto body = nlohmann::json{{"nickname", "乙"},
                             {"mobile", mobile},
                             {"password", encrypted_password(port(), "secret-123")},
                             {"sms_code", wrong}};
  auto refused = post_json(port(), "/api/v1/auth/register", body);
  EXPECT_EQ(refused.status, 400);
  EXPECT_NE(refused.body.find("验证码不正确"), std::string::npos);
  // The code is right but the five-character password is too short. The code is still usable
  // afterwards, because the final request succeeds with it.
  body["password"] = encrypted_password(port(), "12345");
  body["sms_code"] = code;
  EXPECT_NE(post_json(port(), "/api/v1/auth/register", body).body.find("至少需要 6 个字符"),
            std::string::npos);
  body["password"] = encrypted_password(port(), "secret-123");
  EXPECT_EQ(post_json(port(), "/api/v1/auth/register", body).status, 200);
}

TEST(AuthApi, ResetPasswordReplacesItAndSignsOutEverywhere) {
  auto mobile = fresh_mobile();
  auto old_token = register_account(port(), mobile, "丙", "old-password");
  // The socket is opened with the old token before the reset, so the test can check that the reset
  // closes it.
  auto [socket, upgrade] = WsClient::connect(port(), "/wss/default.io?token=" + old_token);
  ASSERT_EQ(upgrade, 101);
  auto code = post_json(port(), "/api/v1/common/send-sms",
                        {{"mobile", mobile}, {"channel", "forget_account"}});
  ASSERT_EQ(code.status, 200);
  auto reset = post_json(port(), "/api/v1/auth/forget",
                         {{"mobile", mobile},
                          {"password", encrypted_password(port(), "new-password")},
                          {"sms_code", code.json()["sms_code"]}});
  ASSERT_EQ(reset.status, 200) << reset.body;
  EXPECT_TRUE(sign_in(port(), mobile, "old-password").empty());
  auto new_token = sign_in(port(), mobile, "new-password");
  EXPECT_EQ(setting(new_token).status, 200);

  // The reset must also drop the already open socket within two seconds.
  EXPECT_TRUE(socket->wait_closed(std::chrono::seconds(2))) << "the open socket is closed";
  EXPECT_EQ(setting(old_token).status, 401);
  // The old token is refused both over HTTP and on a new WebSocket upgrade.
  EXPECT_EQ(WsClient::connect(port(), "/wss/default.io?token=" + old_token).second, 401);
}

TEST(AuthApi, BrowsersOnOtherOriginsMayCallTheApi) {
  auto preflight = http_request(port(), "OPTIONS", "/api/v1/user/setting", "",
                                {{"Origin", "quoril://localhost"},
                                 {"Access-Control-Request-Method", "POST"},
                                 {"Access-Control-Request-Headers", "authorization,content-type"}});
  // The preflight gets 204, echoes the requesting origin and allows the authorization header.
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.header("access-control-allow-origin"), "quoril://localhost");
  EXPECT_NE(preflight.header("access-control-allow-headers").find("authorization"),
            std::string::npos);
  // A request without a token still fails with 401, but it carries the CORS headers so a browser
  // can read the error.
  auto reply = http_request(port(), "POST", "/api/v1/user/setting", "{}",
                            {{"Origin", "http://localhost:1420"}});
  EXPECT_EQ(reply.status, 401);
  EXPECT_EQ(reply.header("access-control-allow-origin"), "http://localhost:1420");
  // The renewal headers are exposed so that browser code can read refreshed tokens.
  EXPECT_EQ(reply.header("access-control-expose-headers"),
            "Refresh-Access-Token, Refresh-Access-Expires-At");
}

TEST(ServiceLifecycle, ProductionCodesStayOffTheWireAndAccountsSurviveARestart) {
  // A separate process from the shared one, started with a password-hash option.
  ServiceProcess prod({"--password-hash", "minimal"});  // production is the default
  auto mobile = "13722223333";
  auto sms = post_json(prod.port(), "/api/v1/common/send-sms",
                       {{"mobile", mobile}, {"channel", "register"}});
  ASSERT_EQ(sms.status, 200);
  // This process does not put the code in the reply; it appears only in the process log.
  EXPECT_FALSE(sms.json().contains("sms_code"));
  ASSERT_TRUE(prod.wait_for_line("channel register code ", std::chrono::seconds(2)));
  std::string code;
  // Takes the text after "code " from the last log line that mentions this mobile.
  for (const auto& line : prod.lines()) {
    if (auto at = line.find("code ");
        line.find(mobile) != std::string::npos && at != std::string::npos) {
      code = line.substr(at + 5);
    }
  }
  // The public key is kept so the test can compare it after the restart.
  auto pem = fetch_settings(prod.port())["rsaPublicKey"];
  auto registered = post_json(prod.port(), "/api/v1/auth/register",
                              {{"nickname", "丁"},
                               {"mobile", mobile},
                               {"password", encrypted_password(prod.port(), "keep-me-1")},
                               {"sms_code", code}});
  ASSERT_EQ(registered.status, 200) << registered.body;

  // Both secret files must be readable and writable by their owner only, mode 0600.
  for (const char* secret : {"rsa_private.pem", "token_secret"}) {
    EXPECT_EQ(std::filesystem::status(prod.data_dir() / "keys" / secret).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << secret;
  }
  // A clean shutdown exits with status 0. The key and account checks below depend on the restart
  // using the same data directory.
  EXPECT_EQ(prod.stop(), 0);
  prod.start();
  EXPECT_EQ(fetch_settings(prod.port())["rsaPublicKey"], pem) << "keys are kept, not regenerated";
  auto after_restart = sign_in(prod.port(), mobile, "keep-me-1");
  ASSERT_FALSE(after_restart.empty());
  // A token issued before the restart resolves to the same uid as a new sign-in.
  EXPECT_EQ(uid_of(prod.port(), registered.json()["access_token"]),
            uid_of(prod.port(), after_restart))
      << "tokens issued before the restart stay valid";
  // No log line may contain the private key's PEM header.
  for (const auto& line : prod.lines()) {
    EXPECT_EQ(line.find("BEGIN PRIVATE KEY"), std::string::npos);
  }
}

}  // namespace
}  // namespace quoril::test
