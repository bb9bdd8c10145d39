// Calls against the real service: media-server tokens in the documented JWT form, invitations,
// the busy signal, call records, and who may touch which call.
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <fstream>

#include "accounts.hpp"
#include "client.hpp"
#include "conversations.hpp"
#include "service_process.hpp"

namespace quoril::test {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

constexpr const char* kApiKey = "quoril-test-key";
constexpr const char* kSecret = "a-test-secret-that-is-long-enough-0123456789";
constexpr const char* kMediaUrl = "wss://media.example.test:7880";

// The file name includes the process id, so test processes running side by side do not overwrite
// each other's file. The stream is a temporary and is closed at the end of the statement, so the
// secret is on disk before the path is returned.
std::string secret_file() {
  auto path = std::filesystem::temp_directory_path() /
              ("quoril-livekit-secret-" + std::to_string(::getpid()));
  std::ofstream(path) << kSecret << "\n";
  return path.string();
}

// All tests except the last talk through P() to this one service. It is configured with the media
// URL, the API key and the secret file above, which verified_claims also signs with.
SharedService& shared = share_service(test_args({"--livekit-url", kMediaUrl, "--livekit-api-key",
                                                 kApiKey, "--livekit-secret-file", secret_file()}));

std::uint16_t P() {
  return shared.process().port();
}

// The output buffer is sized to the encoded length, which is always enough because decoding only
// shrinks: four characters become three bytes. `len` receives the real length. On bad input the
// test gets a non-fatal failure and an empty string, so later comparisons fail rather than crash.
std::string from_base64url(const std::string& text) {
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
    ADD_FAILURE() << "not base64url: " << text;
    return {};
  }
  out.resize(len);
  return out;
}

// Checks the signature the way the media server does and returns the claims.
json verified_claims(const std::string& token) {
  // A token has the form header.payload.signature. For "aaa.bbb.ccc", first is 3 and second is 7,
  // so the signing input is "aaa.bbb" and the payload is substr(4, 3), which is "bbb".
  auto first = token.find('.');
  auto second = token.find('.', first + 1);
  EXPECT_NE(second, std::string::npos) << token;
  auto signing_input = token.substr(0, second);
  // The HMAC-SHA256 of the signing input, keyed with kSecret, must equal the decoded third part
  // byte for byte.
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(kSecret),
                              std::strlen(kSecret));
  crypto_auth_hmacsha256_update(
      &state, reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size());
  crypto_auth_hmacsha256_final(&state, mac);
  EXPECT_EQ(from_base64url(token.substr(second + 1)),
            std::string(reinterpret_cast<char*>(mac), sizeof mac))
      << "signed with the API secret";
  auto header = json::parse(from_base64url(token.substr(0, first)));
  EXPECT_EQ(header["alg"], "HS256");
  EXPECT_EQ(header["typ"], "JWT");
  return json::parse(from_base64url(token.substr(first + 1, second - first - 1)));
}

// Waits up to two seconds for the "connect" event. A null socket is still returned, so the
// caller's own checks report the failure.
std::unique_ptr<WsClient> socket_of(const Signed& user) {
  auto [socket, status] = WsClient::connect(P(), "/wss/default.io?token=" + user.token);
  EXPECT_TRUE(socket) << status;
  if (socket) {
    EXPECT_TRUE(socket->next_event("connect", 2s));
  }
  // The move is needed because a structured binding is not implicitly moved on return, and a
  // unique_ptr cannot be copied.
  return std::move(socket);
}

// Sets scene and peer_user_id on the given body, overwriting any values it already had.
json p2p(const Signed& peer, json more) {
  more["scene"] = "p2p";
  more["peer_user_id"] = peer.uid;
  return more;
}

// Places a private call from `caller` to `callee`; returns the room name.
std::string place(const Signed& caller, const Signed& callee, const std::string& suffix,
                  const std::string& media = "audio") {
  // With notify_peers true and only a room_suffix, the service builds the room name and rings the
  // callee. An empty string is returned if the reply has no room_name.
  auto reply =
      api(P(), "rtc/token", caller,
          p2p(callee, {{"media", media}, {"notify_peers", true}, {"room_suffix", suffix}}));
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json().value("room_name", "");
}

// Always reports an audio call; the duration defaults to 0 seconds.
HttpReply report(const Signed& user, const Signed& peer, const std::string& room,
                 const std::string& result, int seconds = 0) {
  return api(P(), "rtc/call-record", user,
             p2p(peer, {{"media", "audio"},
                        {"result", result},
                        {"duration_sec", seconds},
                        {"room_name", room}}));
}

TEST(RtcToken, PlacingRingsTheCalleeAndBothJoinTheRoomWithSignedGrants) {
  auto caller = demo_user(P(), 1);
  auto callee = demo_user(P(), 2);
  // The callee's socket is opened before the call is placed, so that it can receive the
  // invitation.
  auto ringing = socket_of(callee);

  auto placed = api(
      P(), "rtc/token", caller,
      p2p(callee, {{"media", "video"}, {"notify_peers", true}, {"room_suffix", "m1x2_abc123"}}));
  ASSERT_EQ(placed.status, 200) << placed.body;
  auto room = placed.json()["room_name"].get<std::string>();
  // The smaller user id always comes first, so both sides get the same name. For users 7 and 3 the
  // room is "p2p_3_7_m1x2_abc123", whoever calls.
  EXPECT_EQ(room, "p2p_" + std::to_string(std::min(caller.uid, callee.uid)) + "_" +
                      std::to_string(std::max(caller.uid, callee.uid)) + "_m1x2_abc123");
  EXPECT_EQ(placed.json()["url"], kMediaUrl);

  auto claims = verified_claims(placed.json()["token"]);
  EXPECT_EQ(claims["iss"], kApiKey);
  EXPECT_EQ(claims["sub"], std::to_string(caller.uid));
  EXPECT_EQ(claims["name"], "李明");
  // The grant lasts two hours from its not-before time.
  EXPECT_EQ(claims["exp"].get<std::int64_t>() - claims["nbf"].get<std::int64_t>(), 7200);
  EXPECT_EQ(claims["video"], (json{{"room", room},
                                   {"roomJoin", true},
                                   {"canPublish", true},
                                   {"canSubscribe", true},
                                   {"canPublishData", true}}));

  auto invitation = ringing->next_event("im.rtc.call", 2s);
  ASSERT_TRUE(invitation);
  EXPECT_EQ((*invitation)["payload"], (json{{"room_name", room},
                                            {"media", "video"},
                                            {"scene", "p2p"},
                                            {"from_user_id", caller.uid}}));

  // The callee answers by naming the existing room, with notify_peers false so that nobody is rung
  // back. He gets his own token for the same room.
  auto answered =
      api(P(), "rtc/token", callee,
          p2p(caller, {{"media", "video"}, {"notify_peers", false}, {"room_name", room}}));
  ASSERT_EQ(answered.status, 200) << answered.body;
  EXPECT_EQ(answered.json()["room_name"], room);
  auto callee_claims = verified_claims(answered.json()["token"]);
  EXPECT_EQ(callee_claims["sub"], std::to_string(callee.uid));
  EXPECT_EQ(callee_claims["video"]["room"], room);
}

TEST(RtcToken, GroupCallsRingEveryOtherMember) {
  auto caller = demo_user(P(), 1);
  auto member = demo_user(P(), 2);
  auto group = group_named(P(), caller, "产品研发群");
  auto ringing = socket_of(member);
  auto placed = api(P(), "rtc/token", caller,
                    {{"scene", "group"},
                     {"group_id", group},
                     {"media", "audio"},
                     {"notify_peers", true},
                     {"room_suffix", "grp1"}});
  ASSERT_EQ(placed.status, 200) << placed.body;
  auto invitation = ringing->next_event("im.rtc.call", 2s);
  ASSERT_TRUE(invitation);
  EXPECT_EQ((*invitation)["payload"]["group_id"], group);
  // Group rooms are named "group_<group id>_<suffix>".
  EXPECT_EQ((*invitation)["payload"]["room_name"], "group_" + std::to_string(group) + "_grp1");
}

TEST(RtcAccess, OnlyTheCallsOwnPeopleGetTokensOrReport) {
  auto caller = demo_user(P(), 1);
  auto callee = demo_user(P(), 2);
  auto third = demo_user(P(), 3);
  auto stranger = outsider(P());
  auto room = place(caller, callee, "access1");
  auto group = group_named(P(), caller, "产品研发群");

  // `user` is a reference; it is safe because every Signed it refers to outlives the cases array
  // within the test.
  struct Case {
    const char* what;
    const Signed& user;
    std::string path;
    json body;
    int status;
  };
  const Case cases[] = {
      {"a stranger calling a user who is not his friend", stranger, "rtc/token",
       p2p(caller, {{"media", "audio"}, {"notify_peers", true}, {"room_suffix", "x1"}}), 403},
      {"a stranger calling a group he is not in",
       stranger,
       "rtc/token",
       {{"scene", "group"},
        {"group_id", group},
        {"media", "audio"},
        {"notify_peers", true},
        {"room_suffix", "x2"}},
       403},
      {"a friend of the caller joining someone else's call", third, "rtc/token",
       p2p(caller, {{"media", "audio"}, {"notify_peers", false}, {"room_name", room}}), 403},
      {"a stranger reporting someone else's call", stranger, "rtc/call-record",
       p2p(caller,
           {{"media", "audio"}, {"result", "connected"}, {"duration_sec", 5}, {"room_name", room}}),
       403},
      {"a stranger reporting a group call",
       stranger,
       "rtc/call-record",
       {{"scene", "group"},
        {"group_id", group},
        {"media", "audio"},
        {"result", "cancelled"},
        {"room_name", "group_" + std::to_string(group) + "_grp1"}},
       403},
      {"a call that never was", callee, "rtc/token",
       p2p(caller, {{"media", "audio"}, {"notify_peers", false}, {"room_name", "p2p_1_2_none"}}),
       404},
      {"a room suffix that is not a plain word", caller, "rtc/token",
       p2p(callee, {{"media", "audio"}, {"notify_peers", true}, {"room_suffix", "../x"}}), 400},
      {"an unknown result", callee, "rtc/call-record",
       p2p(caller, {{"media", "audio"}, {"result", "great"}, {"room_name", room}}), 400},
  };
  for (const auto& c : cases) {
    auto reply = api(P(), c.path, c.user, c.body);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
  }
  // The caller's own report still closes the call, which shows that none of the refused reports
  // above ended it.
  EXPECT_EQ(report(caller, callee, room, "cancelled").json()["recorded"], true)
      << "the refused reports closed nothing";
}

TEST(RtcRecord, TheCallLineIsWrittenOnceWhoeverReports) {
  auto caller = demo_user(P(), 1);
  auto callee = demo_user(P(), 4);
  auto watching = socket_of(callee);
  auto room = place(caller, callee, "once1");

  // The first report of the call is recorded; the caller's later one, with a different duration,
  // is not.
  auto first = report(callee, caller, room, "connected", 67);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json()["recorded"], true);
  EXPECT_EQ(report(caller, callee, room, "connected", 68).json()["recorded"], false);

  auto line = watching->next_event("im.message", 2s);
  ASSERT_TRUE(line);
  auto history = records(P(), callee, 1, caller.uid, 0, 5)["items"];
  ASSERT_FALSE(history.empty());
  auto newest = history[0];
  EXPECT_EQ(newest["msg_type"], 1000);
  EXPECT_EQ(newest["from_id"], caller.uid) << "drawn on the caller's side";
  // The first report's 67 seconds are shown as 01:07.
  EXPECT_EQ(json::parse(newest["extra"].get<std::string>())["content"],
            "语音通话 · 通话时长 01:07");
  // A second line within 300 ms would mean the report was written twice.
  EXPECT_FALSE(watching->next_event("im.message", 300ms)) << "one line only";

  auto rejoin =
      api(P(), "rtc/token", callee,
          p2p(caller, {{"media", "audio"}, {"notify_peers", false}, {"room_name", room}}));
  EXPECT_EQ(rejoin.status, 410) << "an ended call cannot be joined again";
}

TEST(RtcRecord, ABusyCalleeSignalsOnlyTheCaller) {
  auto caller = demo_user(P(), 1);
  auto callee = demo_user(P(), 5);
  auto third = demo_user(P(), 3);
  auto caller_socket = socket_of(caller);
  auto third_socket = socket_of(third);
  auto room = place(caller, callee, "busy1", "video");

  // A report from someone outside the call is refused, and so is a busy report from the caller.
  // Only the callee may report busy.
  EXPECT_EQ(report(third, caller, room, "busy").status, 403) << "not his call";
  EXPECT_EQ(report(caller, callee, room, "busy").status, 400) << "the caller is not busy";
  ASSERT_EQ(report(callee, caller, room, "busy").status, 200);

  auto signal = caller_socket->next_event("im.rtc.signal", 2s);
  ASSERT_TRUE(signal);
  EXPECT_EQ((*signal)["payload"]["result"], "busy");
  // If one of the refused reports had signalled first, this first signal would not come from the
  // callee.
  EXPECT_EQ((*signal)["payload"]["from_user_id"], callee.uid)
      << "the refused reports sent nothing ahead of it";
  EXPECT_EQ((*signal)["payload"]["media"], "video");
  EXPECT_FALSE(third_socket->next_event("im.rtc.signal", 300ms));
  // After the busy report the call is over, so a cancel report records nothing.
  EXPECT_EQ(report(caller, callee, room, "cancelled").json()["recorded"], false)
      << "a busy call is over";
}

TEST(RtcToken, WithoutAMediaServerCallsAreRefusedClearly) {
  // A separate instance started without any media-server flags.
  ServiceProcess bare(test_args());
  auto caller = demo_user(bare.port(), 1);
  auto callee = demo_user(bare.port(), 2);
  auto reply = api(bare.port(), "rtc/token", caller,
                   p2p(callee, {{"media", "audio"}, {"notify_peers", true}, {"room_suffix", "a"}}));
  EXPECT_EQ(reply.status, 503) << reply.body;
  // The instance must shut down with exit status 0.
  EXPECT_EQ(bare.stop(), 0);
}

}  // namespace
}  // namespace quoril::test
