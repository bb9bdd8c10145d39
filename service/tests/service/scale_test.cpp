// Two instances on one PostgreSQL database and one Redis, as a deployment runs them: live
// events and presence cross from one to the other, and an instance that dies loses nothing
// that it stored. Runs against the PostgreSQL server of the test run (QUORIL_TEST_POSTGRES).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <set>
#include <thread>

#include "accounts.hpp"
#include "client.hpp"
#include "conversations.hpp"
#include "realtime/redis_bus.hpp"
#include "redis_server.hpp"
#include "service_process.hpp"

namespace quoril::test {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;
namespace fs = std::filesystem;

std::string fresh_msg_id() {
  static int next = 0;
  char id[33];
  std::snprintf(id, sizeof id, "%032x", 0x5ca1e000 + ++next);
  return id;
}

json text_to(std::int64_t peer, const std::string& text, const std::string& msg_id) {
  return {{"type", "text"},
          {"talk_mode", 1},
          {"to_from_id", peer},
          {"msg_id", msg_id},
          {"quote_id", ""},
          {"body", {{"content", text}, {"text", text}, {"mentions", json::array()}}}};
}

std::unique_ptr<WsClient> open_socket(std::uint16_t port, const Signed& user) {
  auto [client, status] = WsClient::connect(port, "/wss/default.io?token=" + user.token);
  EXPECT_EQ(status, 101);
  if (client) {
    EXPECT_TRUE(client->next_event("connect", 2s)) << "connect frame on open";
  }
  return std::move(client);
}

void acknowledge(WsClient& socket, const json& frame) {
  socket.send(json{{"event", "ack"}, {"ackid", frame["ackid"]}}.dump());
}

json online_status(std::uint16_t port, const Signed& asking, std::int64_t about) {
  auto reply = api(port, "contact/online-status", asking, {{"user_id", about}});
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json()["online_status"];
}

class TwoInstances : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    redis_ = std::make_unique<RedisServer>();
    database_ = std::make_unique<TestDatabase>();
    std::string pattern = (fs::temp_directory_path() / "quoril-shared-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    shared_dir_ = pattern;
    // One after the other: the first seeds the demo organization and makes the keys that
    // both sign tokens with.
    for (auto& instance : instances_) {
      instance = std::make_unique<ServiceProcess>(
          test_args({"--database", database_->address(), "--bus", redis_->address(),
                     "--ack-retry-ms", "60000"}),
          shared_dir_);
    }
  }

  static void TearDownTestSuite() {
    for (auto& instance : instances_) {
      instance.reset();
    }
    database_.reset();
    redis_.reset();
    fs::remove_all(shared_dir_);
  }

  void SetUp() override {
    ASSERT_TRUE(database_->on_postgres())
        << "QUORIL_TEST_POSTGRES names no PostgreSQL server: these tests need the one the test "
           "run starts (ctest -L postgres)";
  }

  static std::uint16_t port(int n) { return instances_[n]->port(); }

  static inline std::unique_ptr<RedisServer> redis_;
  static inline std::unique_ptr<TestDatabase> database_;
  static inline fs::path shared_dir_;
  static inline std::unique_ptr<ServiceProcess> instances_[2];
};

TEST_F(TwoInstances, MessageSentThroughOneReachesTheOtherLiveExactlyOnce) {
  auto sender = demo_user(port(0), 1);
  auto receiver = demo_user(port(1), 5);
  auto senders = open_socket(port(0), sender);
  auto receivers = open_socket(port(1), receiver);
  auto receivers_second = open_socket(port(0), receiver);

  std::vector<std::string> sent;
  for (int i = 0; i < 5; ++i) {
    sent.push_back(fresh_msg_id());
    ASSERT_EQ(api(port(0), "message/send", sender,
                  text_to(receiver.uid, "第" + std::to_string(i), sent.back()))
                  .status,
              200);
  }
  // Every socket of both users gets each message once and in order, wherever it is connected.
  for (auto* socket : {senders.get(), receivers.get(), receivers_second.get()}) {
    for (const auto& msg_id : sent) {
      auto frame = socket->next_event("im.message", 5s);
      ASSERT_TRUE(frame) << msg_id;
      EXPECT_EQ((*frame)["payload"]["body"]["msg_id"], msg_id);
      acknowledge(*socket, *frame);
    }
    EXPECT_FALSE(socket->next_event("im.message", 500ms)) << "a message came twice";
  }
}

TEST_F(TwoInstances, PresenceIsTheUnionOverInstances) {
  auto watcher = demo_user(port(0), 1);
  auto user = demo_user(port(1), 2);
  auto watchers = open_socket(port(0), watcher);
  ASSERT_EQ(online_status(port(0), watcher, user.uid), "N");

  auto on_second = open_socket(port(1), user);
  auto notice = watchers->next_event("im.contact.status", 5s);
  ASSERT_TRUE(notice);
  EXPECT_EQ((*notice)["payload"], (json{{"user_id", user.uid}, {"status", 1}}));
  for (int n : {0, 1}) {
    EXPECT_EQ(online_status(port(n), watcher, user.uid), "Y") << "asked instance " << n;
  }

  // Online on both, then gone from one: still online.
  auto on_first = open_socket(port(0), user);
  on_second.reset();
  EXPECT_EQ(online_status(port(0), watcher, user.uid), "Y");
  on_first.reset();
  for (;;) {
    auto status = watchers->next_event("im.contact.status", 5s);
    ASSERT_TRUE(status) << "no offline notice";
    if ((*status)["payload"]["status"] == 0) {
      break;
    }
  }
  // The closing socket leaves its instance a moment after the client let go of it.
  for (int n : {0, 1}) {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (online_status(port(n), watcher, user.uid) != "N" &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(online_status(port(n), watcher, user.uid), "N") << "asked instance " << n;
  }
}

TEST_F(TwoInstances, KilledInstanceLosesNoStoredMessageAndItsUsersCatchUpOnTheOther) {
  auto a = demo_user(port(0), 1);
  auto b = demo_user(port(1), 3);
  auto bs = open_socket(port(1), b);

  // Stored through the instance about to die: acknowledged means stored.
  std::set<std::string> expected;
  for (int i = 0; i < 10; ++i) {
    auto id = fresh_msg_id();
    ASSERT_EQ(api(port(1), "message/send", b, text_to(a.uid, "临终前", id)).status, 200);
    expected.insert(id);
  }
  instances_[1]->kill();
  EXPECT_TRUE(bs->wait_closed(5s)) << "the socket dies with its instance";

  // Sent while b has no socket anywhere.
  for (int i = 0; i < 3; ++i) {
    auto id = fresh_msg_id();
    ASSERT_EQ(api(port(0), "message/send", a, text_to(b.uid, "错过的", id)).status, 200);
    expected.insert(id);
  }

  // b reconnects to the survivor with the token he has and loads what he missed.
  auto again = open_socket(port(0), b);
  std::set<std::string> seen;
  for (const auto& record : all_pages(port(0), b, 1, a.uid, 50)) {
    seen.insert(record["msg_id"].get<std::string>());
  }
  for (const auto& id : expected) {
    EXPECT_TRUE(seen.contains(id)) << id << " is missing";
  }
  // And live delivery to him goes on from the survivor.
  auto id = fresh_msg_id();
  ASSERT_EQ(api(port(0), "message/send", a, text_to(b.uid, "回来了", id)).status, 200);
  auto live = again->next_event("im.message", 5s);
  ASSERT_TRUE(live);
  EXPECT_EQ((*live)["payload"]["body"]["msg_id"], id);

  instances_[1]->start();  // for the tests that run after this one
}

// Codes and throttles live in the shared Redis, so no instance needs to be the one a client
// came to before: a code sent through one is good on the other, and failed sign-ins spread
// over both meet one limit.
TEST_F(TwoInstances, CodesAndSignInLimitsHoldAcrossInstances) {
  const std::string mobile = "13500000001";
  auto sms = [&](int n) {
    return post_json(port(n), "/api/v1/common/send-sms",
                     {{"mobile", mobile}, {"channel", "register"}});
  };
  auto sent = sms(0);
  ASSERT_EQ(sent.status, 200) << sent.body;
  EXPECT_EQ(sms(1).status, 429) << "one code a minute, wherever it is asked for";
  auto registration = json{{"nickname", "丑"},
                           {"mobile", mobile},
                           {"password", encrypted_password(port(1), "right-pass")},
                           {"sms_code", sent.json()["sms_code"]}};
  auto registered = post_json(port(1), "/api/v1/auth/register", registration);
  ASSERT_EQ(registered.status, 200) << registered.body;

  auto login = [&](int n, const std::string& password) {
    return post_json(port(n), "/api/v1/auth/login",
                     {{"mobile", mobile},
                      {"password", encrypted_password(port(n), password)},
                      {"platform", "web"}});
  };
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(login(i % 2, "wrong-pass").status, 400) << i;
  }
  EXPECT_EQ(login(0, "right-pass").status, 429);
  EXPECT_EQ(login(1, "right-pass").status, 429);
}

// The bus on its own, with clocks of its own: an instance that stops renewing its entries
// (it died) stops counting once they lapse, and events skip the instance that sent them.
TEST_F(TwoInstances, PresenceOfADeadInstanceLapsesAndEventsSkipTheirSender) {
  const auto now = std::chrono::system_clock::now();
  std::atomic<std::chrono::system_clock::time_point> reading_at{now};
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<BusEvent> heard[2];
  auto make = [&](int n, RedisBus::Clock clock) {
    RedisBus::Options options;
    options.address = *parse_redis_address(redis_->address());
    options.clock = std::move(clock);
    return std::make_unique<RedisBus>(
        options,
        [&, n](const BusEvent& event) {
          std::lock_guard lock(mutex);
          heard[n].push_back(event);
          arrived.notify_all();
        },
        [](const std::string&) {});
  };
  auto dying = make(0, [now] { return now; });
  auto reader = make(1, [&] { return reading_at.load(); });

  dying->came_online(424242);
  dying->flush();
  reading_at = now + 29s;
  EXPECT_TRUE(reader->online_elsewhere(424242));
  reading_at = now + 31s;
  EXPECT_FALSE(reader->online_elsewhere(424242)) << "lapsed: its instance stopped renewing";
  reading_at = now;
  dying->went_offline(424242);
  dying->flush();
  EXPECT_FALSE(reader->online_elsewhere(424242)) << "gone as soon as it left";

  // The reader subscribes in the background, and what is published before that passes it by:
  // probe until it hears one, then start afresh. Pub/sub keeps the order, so no probe comes later.
  for (int i = 0; i < 50; ++i) {
    dying->forward(Delivery::Signal, {9}, "probe", json::object());
    std::unique_lock lock(mutex);
    if (arrived.wait_for(lock, 100ms, [&] { return !heard[1].empty(); })) {
      heard[1].clear();
      break;
    }
  }
  dying->forward(Delivery::Signal, {1, 2}, "im.message.keyboard", {{"from_id", 1}});
  std::vector<BusEvent> to_reader, to_sender;
  {
    // Not held past this block: the buses' listeners take it to record what they hear.
    std::unique_lock lock(mutex);
    arrived.wait_for(lock, 5s, [&] { return !heard[1].empty(); });
    to_reader = heard[1];
    to_sender = heard[0];
  }
  ASSERT_EQ(to_reader.size(), 1u);
  EXPECT_EQ(to_reader[0].event, "im.message.keyboard");
  EXPECT_EQ(to_reader[0].user_ids, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(to_reader[0].delivery, Delivery::Signal);
  EXPECT_EQ(to_reader[0].payload, (json{{"from_id", 1}}));
  EXPECT_TRUE(to_sender.empty()) << "the sender hears its own event";
}

}  // namespace
}  // namespace quoril::test
