#include <gtest/gtest.h>

#include "accounts.hpp"
#include "client.hpp"
#include "service_process.hpp"

namespace quoril::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Short resend interval so redelivery is observable without long waits.
SharedService& shared = share_service(test_args({"--ack-retry-ms", "150", "--ack-retry-max", "2"}));

ServiceProcess& service() {
  return shared.process();
}

struct Signed {
  std::string token;
  std::int64_t uid;
};

Signed demo_user(int n) {
  auto token = sign_in(service().port(), "1380000000" + std::to_string(n), kDemoPassword);
  return {token, uid_of(service().port(), token)};
}

std::unique_ptr<WsClient> open_socket(std::uint16_t port, const std::string& token) {
  auto [client, status] = WsClient::connect(port, "/wss/default.io?token=" + token);
  EXPECT_EQ(status, 101);
  if (client) {
    EXPECT_TRUE(client->next_event("connect", 2s)) << "connect frame on open";
  }
  return std::move(client);
}

TEST(Socket, UpgradeNeedsAValidToken) {
  auto valid = demo_user(1).token;
  const std::vector<std::pair<std::string, int>> cases{
      {"/wss/default.io", 401},
      {"/wss/default.io?token=", 401},
      {"/wss/default.io?token=abc.def", 401},
      {"/wss/default.io?other=" + valid, 401},
      {"/wss/elsewhere?token=" + valid, 404},
  };
  for (const auto& [target, status] : cases) {
    auto [client, got] = WsClient::connect(service().port(), target);
    EXPECT_FALSE(client) << target;
    EXPECT_EQ(got, status) << target;
  }
}

TEST(Socket, PingIsAnsweredWithPong) {
  auto socket = open_socket(service().port(), demo_user(1).token);
  socket->send(R"({"event":"ping"})");
  auto pong = socket->next(2s);
  ASSERT_TRUE(pong);
  EXPECT_EQ(json::parse(*pong), (json{{"event", "pong"}, {"payload", nullptr}}));
}

TEST(Socket, BadFramesGetAnEventErrorAndTheSocketStaysOpen) {
  auto socket = open_socket(service().port(), demo_user(1).token);
  for (const char* text : {"not json", "[1,2]", R"({"payload":1})", R"({"event":7})",
                           R"({"event":"no.such.event"})", R"({"event":"im.message.keyboard"})",
                           R"({"event":"im.message.keyboard","payload":{"to_from_id":"2"}})"}) {
    socket->send(text);
    auto error = socket->next(2s);
    ASSERT_TRUE(error) << text;
    auto frame = json::parse(*error);
    EXPECT_EQ(frame["event"], "event_error") << text;
    EXPECT_TRUE(frame["payload"]["error_code"].is_number()) << text;
    EXPECT_FALSE(frame["payload"]["error_message"].get<std::string>().empty()) << text;
  }
  socket->send_binary("\x01\x02");
  EXPECT_TRUE(socket->next_event("event_error", 2s));
  socket->send(R"({"event":"ping"})");
  EXPECT_TRUE(socket->next_event("pong", 2s));
}

TEST(Socket, TypingReachesEverySocketOfAFriendAndIsResentUntilAcknowledged) {
  auto sender = demo_user(1);
  auto receiver = demo_user(2);
  auto from = open_socket(service().port(), sender.token);
  auto acking = open_socket(service().port(), receiver.token);
  auto silent = open_socket(service().port(), receiver.token);

  from->send(
      json{{"event", "im.message.keyboard"}, {"payload", {{"to_from_id", receiver.uid}}}}.dump());
  auto first = acking->next_event("im.message.keyboard", 2s);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["payload"]["from_id"], sender.uid);
  auto ackid = (*first)["ackid"].get<std::string>();
  ASSERT_FALSE(ackid.empty());
  acking->send(json{{"event", "ack"}, {"ackid", ackid}}.dump());

  // The silent socket gets the frame and then two resends with the same ackid, then no more.
  for (int copy = 0; copy < 3; ++copy) {
    auto frame = silent->next_event("im.message.keyboard", 2s);
    ASSERT_TRUE(frame) << "copy " << copy;
    EXPECT_EQ((*frame)["ackid"], ackid);
  }
  EXPECT_FALSE(silent->next(500ms));
  EXPECT_FALSE(acking->next(100ms)) << "an acknowledged frame is not resent";
  EXPECT_FALSE(from->next(100ms)) << "the sender does not get its own typing notice";
}

TEST(Socket, TypingToSomeoneOutsideTheSendersConversationsIsDropped) {
  auto stranger_token = register_account(service().port(), "13655550001", "路人", "stranger-1");
  auto target = demo_user(3);
  auto watching = open_socket(service().port(), target.token);
  auto stranger = open_socket(service().port(), stranger_token);
  stranger->send(
      json{{"event", "im.message.keyboard"}, {"payload", {{"to_from_id", target.uid}}}}.dump());
  stranger->send(R"({"event":"ping"})");
  EXPECT_TRUE(stranger->next_event("pong", 2s));
  EXPECT_FALSE(watching->next(300ms));
}

TEST(SocketLiveness, SilentSocketIsPingedThenClosedWhileAnAnsweringOneStays) {
  ServiceProcess quick(test_args({"--ws-ping-after-ms", "300", "--ws-idle-timeout-ms", "1500"}));
  auto token = sign_in(quick.port(), "13800000001", kDemoPassword);
  auto silent = open_socket(quick.port(), token);
  auto answering = open_socket(quick.port(), token);

  auto ping = silent->next(3s);
  ASSERT_TRUE(ping);
  EXPECT_EQ(json::parse(*ping), (json{{"event", "ping"}, {"payload", nullptr}}));
  int answered = 0;
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!silent->is_closed() && std::chrono::steady_clock::now() < deadline) {
    if (answering->next_event("ping", 200ms)) {
      answering->send(R"({"event":"pong","payload":null})");
      ++answered;
    }
  }
  EXPECT_EQ(silent->wait_closed(1s), 1001);
  EXPECT_GE(answered, 3);
  EXPECT_FALSE(answering->is_closed());
  EXPECT_EQ(quick.stop(), 0);
}

TEST(SocketLiveness, ShutdownClosesSocketsSoClientsReconnect) {
  ServiceProcess stopping(test_args());
  auto socket =
      open_socket(stopping.port(), sign_in(stopping.port(), "13800000001", kDemoPassword));
  EXPECT_EQ(stopping.stop(), 0);
  EXPECT_EQ(socket->wait_closed(2s), 1001);
}

}  // namespace
}  // namespace quoril::test
