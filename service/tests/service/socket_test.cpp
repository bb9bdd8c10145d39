/*
 * Drives the service's WebSocket endpoint end to end over real connections: upgrade checks, ping
 * and pong, error frames for bad input, typing notices, liveness pings, rate limits, stalled
 * readers, token expiry and shutdown. Most tests share one service started with a short
 * acknowledgement resend interval, reached through service(). Tests that need other options start
 * their own ServiceProcess and expect it to stop with status 0. demo_user signs in a seeded
 * account and resolves its uid. open_socket upgrades with that token and takes the initial connect
 * frame, so later reads see only replies to the test's own frames.
 */
#include <gtest/gtest.h>

#include "accounts.hpp"
#include "client.hpp"
#include "raw_socket.hpp"
#include "service_process.hpp"

namespace quoril::test {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

// Short resend interval so redelivery is observable without long waits.
SharedService& shared = share_service(test_args({"--ack-retry-ms", "150", "--ack-retry-max", "2"}));

// All shared-service tests reach the same process through this, so sessions and presence notices
// can carry over from one test to the next.
ServiceProcess& service() {
  return shared.process();
}

// A signed-in account: the token used for upgrades and API calls, and the uid other users address
// it by.
struct Signed {
  std::string token;
  std::int64_t uid;
};

// The phone number is a fixed prefix with n appended, so n = 4 signs in the account whose number
// ends in 4. The uid comes from a second request made with the new token.
Signed demo_user(int n) {
  auto token = sign_in(service().port(), "1380000000" + std::to_string(n), kDemoPassword);
  return {token, uid_of(service().port(), token)};
}

// Reading the connect frame here means the next frame a test reads is a reply to its own sends.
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
  // Missing, empty or malformed tokens, and a valid token under another parameter name, all get
  // 401. An unknown path answers 404 even with a valid token.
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
  // Comparing whole parsed objects also rejects extra fields, and pins the payload to an explicit
  // null.
  EXPECT_EQ(json::parse(*pong), (json{{"event", "pong"}, {"payload", nullptr}}));
}

TEST(Socket, BadFramesGetAnEventErrorAndTheSocketStaysOpen) {
  auto socket = open_socket(service().port(), demo_user(1).token);
  // Covers text that is not JSON, JSON that is not an object, a missing event, a non-string event,
  // an unknown event, a known event with no payload, and a to_from_id given as a string. Each must
  // get an event_error with a numeric code and a non-empty message.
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
  // A binary frame is refused the same way. The closing ping shows none of the eight bad frames
  // closed the socket.
  socket->send_binary("\x01\x02");
  EXPECT_TRUE(socket->next_event("event_error", 2s));
  socket->send(R"({"event":"ping"})");
  EXPECT_TRUE(socket->next_event("pong", 2s));
}

TEST(Socket, DeeplyNestedFrameIsRefusedAndTheServiceCarriesOn) {
  auto socket = open_socket(service().port(), demo_user(1).token);
  // 12000 opening and 12000 closing brackets nest the payload 12000 levels deep. The service must
  // answer 400 and go on answering on the same socket.
  const std::size_t depth = 12000;  // 24 KB, well within the frame size limit
  socket->send(R"({"event":"im.message.keyboard","payload":)" + std::string(depth, '[') +
               std::string(depth, ']') + "}");
  auto error = socket->next_event("event_error", 2s);
  ASSERT_TRUE(error);
  EXPECT_EQ((*error)["payload"]["error_code"], 400);
  socket->send(R"({"event":"ping"})");
  EXPECT_TRUE(socket->next_event("pong", 2s));
}

TEST(Socket, TypingReachesEverySocketOfAFriendOncePerBurstWithoutAcknowledgement) {
  auto sender = demo_user(1);
  auto receiver = demo_user(4);
  auto from = open_socket(service().port(), sender.token);
  auto first = open_socket(service().port(), receiver.token);
  auto second = open_socket(service().port(), receiver.token);

  // Ten identical frames are sent back to back. Each of the receiver's two sockets must get
  // exactly one notice, with the sender's uid as from_id and no ackid.
  auto typing =
      json{{"event", "im.message.keyboard"}, {"payload", {{"to_from_id", receiver.uid}}}}.dump();
  for (int i = 0; i < 10; ++i) {
    from->send(typing);
  }
  for (auto* socket : {first.get(), second.get()}) {
    auto frame = socket->next_event("im.message.keyboard", 2s);
    ASSERT_TRUE(frame);
    EXPECT_EQ((*frame)["payload"]["from_id"], sender.uid);
    EXPECT_FALSE(frame->contains("ackid")) << "typing is stale in seconds, never resent";
  }
  // Neither the rest of the burst nor a resend (every 150 ms here) follows.
  EXPECT_FALSE(first->next(600ms));
  // first has already waited 600 ms, which covers resends at 150 ms and 300 ms, so a short wait is
  // enough for second.
  EXPECT_FALSE(second->next(100ms));
  EXPECT_FALSE(from->next_event("im.message.keyboard", 100ms))
      << "the sender does not get its own typing notice";
}

TEST(Socket, TypingToSomeoneOutsideTheSendersConversationsIsDropped) {
  // A newly registered account shares no conversation with demo user 3.
  auto stranger_token = register_account(service().port(), "13655550001", "路人", "stranger-1");
  auto target = demo_user(3);
  auto watching = open_socket(service().port(), target.token);
  auto stranger = open_socket(service().port(), stranger_token);
  stranger->send(
      json{{"event", "im.message.keyboard"}, {"payload", {{"to_from_id", target.uid}}}}.dump());
  // Waiting for the pong gives the service time to handle the typing frame before the target is
  // checked.
  stranger->send(R"({"event":"ping"})");
  EXPECT_TRUE(stranger->next_event("pong", 2s));
  // Only the typing notice counts: a presence notice from an earlier test may still be on its
  // way (later on a database server than on SQLite).
  EXPECT_FALSE(watching->next_event("im.message.keyboard", 300ms));
}

TEST(SocketLiveness, SilentSocketIsPingedThenClosedWhileAnAnsweringOneStays) {
  // Pings come after 300 ms of silence, and idle sockets close after 1500 ms. Both sockets use the
  // same token, so only the answering behaviour differs.
  ServiceProcess quick(test_args({"--ws-ping-after-ms", "300", "--ws-idle-timeout-ms", "1500"}));
  auto token = sign_in(quick.port(), "13800000001", kDemoPassword);
  auto silent = open_socket(quick.port(), token);
  auto answering = open_socket(quick.port(), token);

  auto ping = silent->next(3s);
  ASSERT_TRUE(ping);
  EXPECT_EQ(json::parse(*ping), (json{{"event", "ping"}, {"payload", nullptr}}));
  int answered = 0;
  auto deadline = std::chrono::steady_clock::now() + 5s;
  // Each ping on the answering socket is answered until the silent one closes or 5 s pass. About
  // 1.5 s of idle time, with a ping after each 300 ms quiet spell, leaves room for the three
  // answers required below.
  while (!silent->is_closed() && std::chrono::steady_clock::now() < deadline) {
    if (answering->next_event("ping", 200ms)) {
      answering->send(R"({"event":"pong","payload":null})");
      ++answered;
    }
  }
  // 1001 is the WebSocket going-away code.
  EXPECT_EQ(silent->wait_closed(1s), 1001);
  EXPECT_GE(answered, 3);
  EXPECT_FALSE(answering->is_closed());
  EXPECT_EQ(quick.stop(), 0);
}

TEST(SocketLimits, FloodingSocketGetsErrorsThenIsClosedWhileOthersCarryOn) {
  // 5 frames a second, bursts of 20, and as many refusals forgiven.
  ServiceProcess limited(test_args({"--ws-frame-rate", "5"}));
  auto token = sign_in(limited.port(), "13800000001", kDemoPassword);
  auto flooding = open_socket(limited.port(), token);
  auto calm = open_socket(limited.port(), token);
  auto flood = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      flooding->send(R"({"event":"ping"})");
    }
  };
  // Over the burst but within what is forgiven: every frame is answered, those over the rate
  // with 429. (The allowance grows by 5 a second meanwhile, so the split may move a little.)
  flood(30);
  int pongs = 0;
  int refused = 0;
  // Each of the 30 pings must produce one reply, either a pong or an event_error with code 429. A
  // reply missing for 2 s fails the test and reports the counts so far.
  while (pongs + refused < 30) {
    auto text = flooding->next(2s);
    ASSERT_TRUE(text) << pongs << " pongs and " << refused << " refusals so far";
    auto frame = json::parse(*text);
    pongs += frame["event"] == "pong";
    if (frame["event"] == "event_error") {
      EXPECT_EQ(frame["payload"]["error_code"], 429);
      ++refused;
    }
  }
  EXPECT_GE(pongs, 20) << "the burst allowance is answered";
  EXPECT_GE(refused, 5);
  // Flooding on runs out of forgiveness. The close may overtake answers still waiting to be
  // written, so only the close itself is certain.
  flood(200);
  while (flooding->next(2s)) {
  }
  // 1008 is the WebSocket policy-violation code.
  EXPECT_EQ(flooding->wait_closed(1s), 1008);
  // calm uses the same token, so the limit is counted per socket, not per user or token.
  calm->send(R"({"event":"ping"})");
  EXPECT_TRUE(calm->next_event("pong", 2s));
  EXPECT_EQ(limited.stop(), 0);
}

TEST(SocketLimits, SocketThatStopsReadingIsDropped) {
  // No rate limit to speak of: only the blocked writes may end this connection.
  ServiceProcess strict(test_args({"--ws-write-timeout-ms", "300", "--ws-frame-rate", "1000000"}));
  auto token = sign_in(strict.port(), "13800000001", kDemoPassword);
  // The connection is upgraded by hand and then never read, so replies to the pings pile up. The
  // 300 ms write timeout is expected to end it within 15 s.
  RawConnection stalled(strict.port(), 4096);
  ASSERT_EQ(stalled.upgrade("/wss/default.io?token=" + token), 101);
  EXPECT_TRUE(
      stalled.dropped_while_flooding(RawConnection::text_frame(R"({"event":"ping"})"), 15s));
  // The service still answers plain HTTP after dropping the stalled connection.
  EXPECT_EQ(http_request(strict.port(), "GET", "/settings.js").status, 200);
  EXPECT_EQ(strict.stop(), 0);
}

TEST(SocketLimits, SocketClosesWhenTheTokenItWasOpenedWithExpires) {
  // Tokens live 2 s here. The socket must close with 1008 within 4 s of opening, without the
  // client sending anything.
  ServiceProcess short_lived(test_args({"--token-ttl", "2"}));
  auto token = sign_in(short_lived.port(), "13800000001", kDemoPassword);
  auto socket = open_socket(short_lived.port(), token);
  ASSERT_TRUE(socket);
  EXPECT_EQ(socket->wait_closed(4s), 1008);
  EXPECT_EQ(short_lived.stop(), 0);
}

TEST(SocketLiveness, ShutdownClosesSocketsSoClientsReconnect) {
  ServiceProcess stopping(test_args());
  auto socket =
      open_socket(stopping.port(), sign_in(stopping.port(), "13800000001", kDemoPassword));
  // Stopping must still exit with 0 while a socket is open, and send that socket close code 1001.
  EXPECT_EQ(stopping.stop(), 0);
  EXPECT_EQ(socket->wait_closed(2s), 1001);
}

}  // namespace
}  // namespace quoril::test
