// The signed-in user's own account: profile, pictures, password, mobile number and e-mail.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <thread>

#include "accounts.hpp"
#include "client.hpp"
#include "conversations.hpp"
#include "forms.hpp"
#include "service_process.hpp"
#include "store/shared_db.hpp"

namespace quoril::test {
namespace {

using namespace std::chrono_literals;

// All tests here except the production e-mail test share one service started with the default test
// arguments. Each test makes its own fresh accounts so they do not collide.
SharedService& shared = share_service(test_args());

std::uint16_t port() {
  return shared.process().port();
}

// Every fresh account is registered with this password. Tests sign in with it or encrypt it for
// password fields.
constexpr const char* kPassword = "first-pass-1";

// A newly registered account with a known password and a number no other test uses.
struct Account {
  std::string mobile;
  Signed user;
};

Account fresh_account() {
  // The counter is static, so each call in this process gets a new number. The first call gives
  // "13900001001" and the second "13900001002".
  static int next = 0;
  auto mobile = "1390000" + std::to_string(1000 + ++next);
  auto token = register_account(port(), mobile, "账户测试", kPassword);
  // The uid comes from a separate call made with the new token.
  return {mobile, {token, uid_of(port(), token)}};
}

HttpReply call(const Signed& user, const std::string& path, const nlohmann::json& body) {
  return api(port(), path, user, body);
}

std::string message_of(const HttpReply& reply) {
  // Gives an empty string when the reply has no "message" field.
  return reply.json().value("message", "");
}

std::string uploaded_picture(const Signed& user) {
  // The upload is the PNG file signature followed by 300 more bytes, declared as 8 by 8. The
  // returned "src" is the path that profile and setting updates accept as an uploaded picture.
  auto png = std::string("\x89PNG\r\n\x1a\n", 8) + some_bytes(300, 3);
  auto reply = post_form(port(), "/api/v1/upload/media-file", user.token,
                         Form{{{"width", "8"}, {"height", "8"}}, "a.png", png});
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json().at("src").get<std::string>();
}

nlohmann::json valid_profile() {
  // The nickname is padded with spaces so trimming can be checked. 1990-02-28 is a valid date,
  // unlike the 1990-02-30 case below.
  return {{"nickname", "  新名字  "},
          {"avatar", ""},
          {"motto", "签名"},
          {"gender", 2},
          {"birthday", "1990-02-28"}};
}

TEST(Profile, SavedFieldsComeBackAndAbsentBirthdayIsKept) {
  auto [mobile, user] = fresh_account();
  auto avatar = uploaded_picture(user);
  auto profile = valid_profile();
  profile["avatar"] = avatar;
  ASSERT_EQ(call(user, "user/detail-update", profile).status, 200);

  auto detail = call(user, "user/detail", nlohmann::json::object()).json();
  EXPECT_EQ(detail["nickname"], "新名字") << "trimmed";
  EXPECT_EQ(detail["avatar"], avatar);
  EXPECT_EQ(detail["motto"], "签名");
  EXPECT_EQ(detail["gender"], 2);
  EXPECT_EQ(detail["birthday"], "1990-02-28");
  EXPECT_EQ(detail["mobile"], mobile);
  auto setting = call(user, "user/setting", nlohmann::json::object()).json();
  EXPECT_EQ(setting["user_info"]["avatar"], avatar);

  // Leaving birthday out keeps the stored date, while an explicit null clears it to "".
  profile.erase("birthday");
  ASSERT_EQ(call(user, "user/detail-update", profile).status, 200);
  EXPECT_EQ(call(user, "user/detail", nlohmann::json::object()).json()["birthday"], "1990-02-28");
  profile["birthday"] = nullptr;
  ASSERT_EQ(call(user, "user/detail-update", profile).status, 200);
  EXPECT_EQ(call(user, "user/detail", nlohmann::json::object()).json()["birthday"], "");
}

TEST(Profile, EachBadFieldIsRefusedByName) {
  auto [mobile, user] = fresh_account();
  ASSERT_EQ(call(user, "user/detail-update", valid_profile()).status, 200);
  // Each case changes one field of an otherwise valid profile, so a 400 can only be caused by that
  // field.
  struct Case {
    const char* field;
    nlohmann::json value;
    const char* named;  // what the message must mention
  };
  const std::vector<Case> cases{
      {"nickname", "   ", "昵称不能为空"},
      {"nickname", std::string(31 * 3, 'a'), "昵称不能超过"},
      {"nickname", 5, "nickname"},
      {"motto", std::string(501, 'x'), "motto"},
      {"motto", 1, "motto"},
      {"gender", 4, "gender"},
      {"gender", "1", "gender"},
      {"birthday", "1990-02-30", "birthday"},
      {"birthday", "1990-2-3", "birthday"},
      {"birthday", "2999-01-01", "birthday"},
      {"birthday", 19900101, "birthday"},
      {"avatar", "https://elsewhere.example/a.png", "avatar"},
      {"avatar", "/files/media/../../keys/private.pem", "avatar"},
      {"avatar", "/files/media/0123abcd.mp4", "avatar"},
  };
  for (const auto& c : cases) {
    auto body = valid_profile();
    body[c.field] = c.value;
    auto reply = call(user, "user/detail-update", body);
    EXPECT_EQ(reply.status, 400) << c.field << " " << c.value.dump();
    // The message only has to contain `named`, so any wording that mentions the field or phrase
    // passes.
    EXPECT_NE(message_of(reply).find(c.named), std::string::npos) << reply.body;
  }
  // A 500-character signature of multi-byte characters is within the limit.
  auto body = valid_profile();
  std::string motto;
  // This is 500 characters of three bytes each in UTF-8, 1500 bytes in all. It is accepted while
  // 501 'x' was refused, so the motto limit counts characters, not bytes.
  for (int i = 0; i < 500; ++i)
    motto += "签";
  body["motto"] = motto;
  EXPECT_EQ(call(user, "user/detail-update", body).status, 200);
  // The nickname still holds the trimmed value from the first update, so none of the refused
  // bodies was applied.
  EXPECT_EQ(call(user, "user/detail", nlohmann::json::object()).json()["nickname"], "新名字")
      << "refused updates changed nothing";
}

TEST(Pictures, OneUploadedPictureAtATimeAndEmptyRemovesIt) {
  auto [mobile, user] = fresh_account();
  auto picture = uploaded_picture(user);
  ASSERT_EQ(call(user, "user/setting-ui-update", {{"card_bag_img", picture}}).status, 200);
  ASSERT_EQ(call(user, "user/setting-ui-update", {{"theme_bag_img", picture}}).status, 200);
  // An empty string clears only the theme picture; the card picture set earlier stays.
  ASSERT_EQ(call(user, "user/setting-ui-update", {{"theme_bag_img", ""}}).status, 200);
  auto setting = call(user, "user/setting", nlohmann::json::object()).json()["setting"];
  EXPECT_EQ(setting["card_bag_img"], picture);
  EXPECT_EQ(setting["theme_bag_img"], "");

  // Each update must name exactly one field, so none and both are refused. A value that is not an
  // uploaded picture path, or not a string, is refused too.
  for (const auto& body : std::vector<nlohmann::json>{
           nlohmann::json::object(),
           {{"card_bag_img", picture}, {"theme_bag_img", picture}},
           {{"card_bag_img", "javascript:alert(1)"}},
           {{"theme_bag_img", 3}},
       }) {
    EXPECT_EQ(call(user, "user/setting-ui-update", body).status, 400) << body.dump();
  }
}

TEST(CurrentPassword, WrongOneIsRefusedAndThrottledLikeSignIn) {
  auto [mobile, user] = fresh_account();
  auto wrong = encrypted_password(port(), "not-my-pass");
  // All five attempts must get the plain wrong-password answer, so throttling has not started
  // before the next call.
  for (int i = 0; i < 5; ++i) {
    auto reply =
        call(user, "user/password-update", {{"old_password", wrong}, {"new_password", wrong}});
    ASSERT_EQ(reply.status, 400) << reply.body;
    EXPECT_EQ(message_of(reply), "登录密码不正确");
  }
  auto right = encrypted_password(port(), kPassword);
  // This call carries the right password but still gets 429, so the failures counted on
  // password-update also throttle mobile-update.
  auto locked = call(user, "user/mobile-update",
                     {{"mobile", "13911112222"}, {"sms_code", "123456"}, {"password", right}});
  EXPECT_EQ(locked.status, 429) << "the right password waits too: " << locked.body;
  // sign_in returns "" when refused, which shows sign-in shares the same throttle.
  EXPECT_EQ(sign_in(port(), mobile, kPassword), "") << "one throttle with sign-in";
}

TEST(PasswordChange, EndsEveryOtherSessionAndKeepsTheChangingOne) {
  auto [mobile, changer] = fresh_account();
  // A second session of the same account, opened by signing in again, lets its socket be watched
  // for the revocation.
  Signed other{sign_in(port(), mobile, kPassword), changer.uid};
  auto [socket, status] = WsClient::connect(port(), "/wss/default.io?token=" + other.token);
  ASSERT_TRUE(socket) << status;

  auto reply = call(changer, "user/password-update",
                    {{"old_password", encrypted_password(port(), kPassword)},
                     {"new_password", encrypted_password(port(), "second-pass-2")}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  // The change returns a new token, which becomes the only one that still works.
  Signed renewed{reply.json().at("access_token").get<std::string>(), changer.uid};

  EXPECT_TRUE(socket->wait_closed(5s).has_value()) << "the other session's socket closes";
  EXPECT_EQ(call(other, "user/setting", nlohmann::json::object()).status, 401);
  EXPECT_EQ(call(changer, "user/setting", nlohmann::json::object()).status, 401)
      << "the old token too";
  EXPECT_EQ(call(renewed, "user/setting", nlohmann::json::object()).status, 200);
  EXPECT_EQ(sign_in(port(), mobile, kPassword), "");
  EXPECT_NE(sign_in(port(), mobile, "second-pass-2"), "");

  // A new password of "short" is refused, and the renewed token must survive the refusal.
  auto short_one = call(renewed, "user/password-update",
                        {{"old_password", encrypted_password(port(), "second-pass-2")},
                         {"new_password", encrypted_password(port(), "short")}});
  EXPECT_EQ(short_one.status, 400);
  EXPECT_EQ(call(renewed, "user/setting", nlohmann::json::object()).status, 200)
      << "a refused change revokes nothing";
}

TEST(MobileChange, NeedsTheCodeOfAFreeNumber) {
  auto [mobile, user] = fresh_account();
  auto password = encrypted_password(port(), kPassword);
  const std::string taken = "13800000002";  // a demo account
  // No code is issued for a taken number; the request is refused with 400.
  auto refused_code = post_json(port(), "/api/v1/common/send-sms",
                                {{"mobile", taken}, {"channel", "change_account"}});
  EXPECT_EQ(refused_code.status, 400);
  // No code is ever made for a taken number, so asking about one says only that the code is
  // wrong, as it would for a free number.
  auto taken_reply = call(user, "user/mobile-update",
                          {{"mobile", taken}, {"sms_code", "000000"}, {"password", password}});
  EXPECT_EQ(taken_reply.status, 400);
  EXPECT_EQ(message_of(taken_reply), "验证码不正确或已过期");

  const std::string fresh = "13922223333";
  auto sms = post_json(port(), "/api/v1/common/send-sms",
                       {{"mobile", fresh}, {"channel", "change_account"}});
  ASSERT_EQ(sms.status, 200) << sms.body;
  auto code = sms.json().at("sms_code").get<std::string>();
  // Picks a code that certainly differs from the real one.
  auto wrong = call(user, "user/mobile-update",
                    {{"mobile", fresh},
                     {"sms_code", code == "000000" ? "000001" : "000000"},
                     {"password", password}});
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(message_of(wrong), "验证码不正确或已过期");
  ASSERT_EQ(call(user, "user/mobile-update",
                 {{"mobile", fresh}, {"sms_code", code}, {"password", password}})
                .status,
            200);
  EXPECT_EQ(call(user, "user/detail", nlohmann::json::object()).json()["mobile"], fresh);
  EXPECT_NE(sign_in(port(), fresh, kPassword), "");
  EXPECT_EQ(sign_in(port(), mobile, kPassword), "") << "the old number no longer signs in";
}

TEST(EmailChange, DevelopmentCodeBindsAnAddressNoOtherAccountMayTake) {
  auto [mobile, user] = fresh_account();
  auto [other_mobile, other] = fresh_account();
  auto password = encrypted_password(port(), kPassword);
  auto sent = call(user, "common/send-email", {{"email", " Me@Example.COM "}});
  ASSERT_EQ(sent.status, 200) << sent.body;
  auto code = sent.json().at("code").get<std::string>();
  EXPECT_EQ(call(user, "user/email-update",
                 {{"email", "me@example.com"}, {"code", code}, {"password", password}})
                .status,
            200);
  EXPECT_EQ(call(user, "user/setting", nlohmann::json::object()).json()["user_info"]["email"],
            "me@example.com");

  // Another spelling of the same address is still recognised as bound to the first account.
  auto taken = call(other, "common/send-email", {{"email", "ME@example.com"}});
  EXPECT_EQ(taken.status, 400);
  EXPECT_EQ(message_of(taken), "该邮箱已被其他账号绑定");
  // A code for one address does not bind another.
  auto mine = call(other, "common/send-email", {{"email", "other@example.com"}});
  ASSERT_EQ(mine.status, 200);
  auto swapped =
      call(other, "user/email-update",
           {{"email", "me@example.com"}, {"code", mine.json()["code"]}, {"password", password}});
  EXPECT_EQ(swapped.status, 400);

  // Refused forms: no "@", a domain without a dot, an address with a CR LF followed by another
  // header line, and an address containing a space.
  for (const auto* bad : {"no-at-sign", "a@b", "x@y.com\r\nBcc: all@corp.com", "a b@c.com"}) {
    EXPECT_EQ(call(user, "common/send-email", {{"email", bad}}).status, 400) << bad;
  }
  // Without a token the request gets 401.
  EXPECT_EQ(post_json(port(), "/api/v1/common/send-email", {{"email", "x@example.com"}}).status,
            401)
      << "only a signed-in user asks for e-mail codes";
}

// An SMTP server on loopback that takes `sessions` connections, one after another, and records
// what each client sent.
class SmtpListener {
 public:
  // Binding port 0 lets the kernel pick a free port, which getsockname reads back. The thread
  // serves the sessions one after another, stores each transcript and wakes any waiter.
  explicit SmtpListener(int sessions = 1) : sessions_(sessions) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 1) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("the test SMTP listener could not open a loopback port");
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      for (int i = 0; i < sessions_; ++i) {
        auto transcript = serve_one();
        std::lock_guard lock(mutex_);
        transcripts_.push_back(std::move(transcript));
        done_.notify_all();
      }
    });
  }
  // Joining first means the destructor waits until every session has been served, or has timed out
  // after 10 s with no client.
  ~SmtpListener() {
    if (thread_.joinable()) {
      thread_.join();
    }
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }
  // What the client of session `index` sent, commands and message, once that session ended (or
  // no client came).
  std::string transcript(int index = 0) {
    // `index` must be below the session count, since only that many transcripts are ever added.
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return static_cast<int>(transcripts_.size()) > index; });
    return transcripts_[static_cast<std::size_t>(index)];
  }

 private:
  std::string serve_one() {
    std::string transcript;
    pollfd waiting{fd_, POLLIN, 0};
    // A session with no client within 10 s, or a failed accept, still counts and yields an empty
    // transcript.
    if (::poll(&waiting, 1, 10000) != 1) {
      return transcript;
    }
    int client = ::accept(fd_, nullptr, nullptr);
    if (client < 0) {
      return transcript;
    }
    auto say = [&](const std::string& line) { ::send(client, line.data(), line.size(), 0); };
    say("220 test ESMTP\r\n");
    std::string pending;
    bool in_data = false;
    char buffer[4096];
    while (true) {
      auto n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) {
        break;
      }
      // Bytes are buffered until a CR LF completes a line, so commands split across reads are
      // still parsed whole.
      pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t end;
      while ((end = pending.find("\r\n")) != std::string::npos) {
        auto line = pending.substr(0, end);
        pending.erase(0, end + 2);
        // Every line, message lines included, is recorded with "\n" instead of CR LF. mailed_text
        // relies on that when it searches for "\n\n" and "\n.\n".
        transcript += line + "\n";
        // In DATA mode only a lone "." ends the message; the other lines are recorded without any
        // reply.
        if (in_data) {
          if (line == ".") {
            in_data = false;
            say("250 queued\r\n");
          }
        } else if (line.starts_with("EHLO") || line.starts_with("HELO")) {
          say("250 test\r\n");
        } else if (line == "DATA") {
          in_data = true;
          say("354 go ahead\r\n");
        } else if (line == "QUIT") {
          say("221 bye\r\n");
          ::close(client);
          return transcript;
        } else {
          // Every other command, such as MAIL FROM or RCPT TO, is simply accepted.
          say("250 ok\r\n");
        }
      }
    }
    ::close(client);
    return transcript;
  }

  int sessions_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::string> transcripts_;
  std::thread thread_;
};

// Each digit adds 6 bits, and a byte is emitted whenever 8 are held. Characters outside the
// alphabet, including "=" padding and line breaks, are skipped. For "TWE=", T(19) then W(22) make
// 12 bits and emit 77 'M', then E(4) makes 10 bits and emits 97 'a', giving "Ma".
std::string base64_decode(const std::string& text) {
  static const std::string digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int bits = 0;
  unsigned value = 0;
  for (char c : text) {
    auto digit = digits.find(c);
    if (digit == std::string::npos) {
      continue;
    }
    value = (value << 6) | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xff);
    }
  }
  return out;
}

// The text of the message a relay session carried (its body is base64).
std::string mailed_text(const std::string& transcript) {
  // The first blank line separates the mail headers from the body, because commands never produce
  // empty lines. The lone "." line ends the body. The leading newlines in the substring are
  // skipped when decoding.
  auto body_start = transcript.find("\n\n");
  auto body_end = transcript.find("\n.\n");
  if (body_start == std::string::npos || body_end == std::string::npos || body_end < body_start) {
    // Returns an empty string when the session carried no complete message.
    return "";
  }
  return base64_decode(transcript.substr(body_start, body_end - body_start));
}

TEST(EmailChange, ProductionMailsTheCodeAndTellsNoOneWhichAddressesAreBound) {
  // Two sessions are expected: the mailed code, then the notice to the owner of a bound address.
  SmtpListener relay(2);
  std::vector<std::string> args{
      "--password-hash", "minimal",
      "--seed",          "demo",
      "--demo-password", kDemoPassword,
      "--smtp-url",      "smtp://127.0.0.1:" + std::to_string(relay.port()),
      "--smtp-from",     "noreply@quoril.test"};
  // A separate service is configured to mail codes through the listener instead of returning them
  // in the reply.
  ServiceProcess service(args);
  // The uid is left at 0 because only the token is used.
  Signed user{sign_in(service.port(), "13800000003", kDemoPassword), 0};
  ASSERT_NE(user.token, "");

  auto sent = api(service.port(), "common/send-email", user, {{"email", "new@corp.test"}});
  ASSERT_EQ(sent.status, 200) << sent.body;
  EXPECT_FALSE(sent.json().contains("code"));

  auto transcript = relay.transcript(0);
  EXPECT_NE(transcript.find("MAIL FROM:<noreply@quoril.test>"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("RCPT TO:<new@corp.test>"), std::string::npos) << transcript;
  std::smatch code;
  auto text = mailed_text(transcript);
  // The first run of six digits in the decoded mail is taken as the code.
  ASSERT_TRUE(std::regex_search(text, code, std::regex("[0-9]{6}"))) << transcript;
  auto update = api(service.port(), "user/email-update", user,
                    {{"email", "new@corp.test"},
                     {"code", code.str()},
                     {"password", encrypted_password(service.port(), kDemoPassword)}});
  EXPECT_EQ(update.status, 200) << update.body;

  // An address bound to another account (bound here in storage, as no code was asked for it)
  // gets the answer of a free one, and its owner a notice with no code in it.
  open_database(service.database())
      ->prepare("UPDATE users SET email = ? WHERE mobile = ?")
      .bind(1, std::string_view("taken@corp.test"))
      .bind(2, std::string_view("13800000004"))
      .run();
  // A different letter case of the bound address must still get exactly the reply a free address
  // got, so the answer reveals nothing about binding.
  auto probe = api(service.port(), "common/send-email", user, {{"email", "Taken@corp.test"}});
  EXPECT_EQ(probe.status, 200) << probe.body;
  EXPECT_EQ(probe.body, sent.body);
  // The second session must carry the notice to the address owner, and it must contain no
  // six-digit run.
  auto notice = relay.transcript(1);
  EXPECT_NE(notice.find("RCPT TO:<taken@corp.test>"), std::string::npos) << notice;
  auto notice_text = mailed_text(notice);
  EXPECT_NE(notice_text.find("已有账号"), std::string::npos) << notice_text;
  EXPECT_FALSE(std::regex_search(notice_text, std::regex("[0-9]{6}"))) << notice_text;
  auto guess = api(service.port(), "user/email-update", user,
                   {{"email", "taken@corp.test"},
                    {"code", code.str()},
                    {"password", encrypted_password(service.port(), kDemoPassword)}});
  EXPECT_EQ(guess.status, 400);
  EXPECT_EQ(message_of(guess), "验证码不正确或已过期") << "the same answer as for a free address";
}

}  // namespace
}  // namespace quoril::test
