// Clients exchange messages through fault proxies while the service is killed and restarted,
// links are cut and restored, traffic is delayed and reordered, the disk fills up and a client
// sleeps past its heartbeat. Afterwards every message is stored once and shown once at every
// member. QUORIL_CHAOS_ROUNDS repeats the faults (make soak runs many rounds).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <thread>

#include "chaos_client.hpp"
#include "fault_proxy.hpp"
#include "limited_storage.hpp"
#include "service_process.hpp"
#include "store/shared_db.hpp"

namespace quoril::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// At the end of the run, every error text that any client recorded must equal this one, the
// refusal the service gives while storage is full. Any other refusal text fails the test.
constexpr const char* kStorageText = "服务器存储暂不可用，本次操作未保存，请稍后重试";

// Polls `done` until it holds or `within` has passed.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds within) {
  // The deadline is fixed once. `done` is checked again after each 10 ms sleep, and false is
  // returned only when the deadline has passed while `done` is still false.
  auto deadline = Clock::now() + within;
  while (!done()) {
    if (Clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

int rounds() {
  const char* text = std::getenv("QUORIL_CHAOS_ROUNDS");
  // Unset, non-numeric, zero and negative values all give one round. For example, "5" gives 5, and
  // "abc" gives 1 because atoi returns 0.
  return text && std::atoi(text) > 0 ? std::atoi(text) : 1;
}

// What the service stored of the run: msg_id → (conversation, copies).
std::map<std::string, std::pair<ConversationKey, int>> stored(const ServiceProcess& service) {
  // Reads the service's database file directly, so the counts reflect what was committed, not what
  // the service reported to clients.
  auto db = open_database(service.database());
  // Grouping by id and conversation means a message stored twice in the same conversation comes
  // back as one row with a count of 2. Only ids beginning with "chaos-" are counted.
  auto rows = db->prepare(
      "SELECT msg_id, talk_mode, low_id, high_id, COUNT(*) FROM messages "
      "WHERE msg_id LIKE 'chaos-%' GROUP BY msg_id, talk_mode, low_id, high_id");
  std::map<std::string, std::pair<ConversationKey, int>> found;
  while (rows.step()) {
    // operator[] creates the entry with zero copies and the counts are added to it. If one id
    // appears in rows of two conversations, the copies are summed and the last conversation read
    // is kept.
    auto& entry = found[rows.text(0)];
    entry.first = {static_cast<int>(rows.int64(1)), rows.int64(2), rows.int64(3)};
    entry.second += static_cast<int>(rows.int64(4));
  }
  return found;
}

// Fixture with one service on limited storage and one fault proxy per client. Each of the three
// clients reaches the service only through its own proxy, so each link can be faulted separately.
class Chaos : public ::testing::Test {
 protected:
  // The order matters. The service comes first because the proxies need its port, and the clients
  // start only after all three are built and wired.
  void SetUp() override {
    // Short heartbeat and resend intervals keep a round to seconds.
    service_ = std::make_unique<ServiceProcess>(
        test_args({"--ws-ping-after-ms", "300", "--ws-idle-timeout-ms", "700", "--ack-retry-ms",
                   "300", "--ack-retry-max", "20"}),
        storage_.path());
    auto port = service_->port();
    auto one = demo_user(port, 1), three = demo_user(port, 3), five = demo_user(port, 5);
    // Peers built with 2 stand for the group, and peers built with 1 and a uid stand for direct
    // chats. So one and five also talk directly, while three only sees the group.
    Peer group{2, group_named(port, one, "产品研发群")};
    for (int i = 0; i < 3; ++i)
      proxies_.push_back(std::make_unique<FaultProxy>(port));
    clients_.push_back(std::make_unique<ChaosClient>("one", one, proxies_[0]->port(),
                                                     std::vector<Peer>{group, {1, five.uid}}));
    clients_.push_back(std::make_unique<ChaosClient>("three", three, proxies_[1]->port(),
                                                     std::vector<Peer>{group}));
    clients_.push_back(std::make_unique<ChaosClient>("five", five, proxies_[2]->port(),
                                                     std::vector<Peer>{group, {1, one.uid}}));
    for (auto& client : clients_)
      client->start();
  }

  // The total of all clients' sent counters is the progress measure that traffic() waits on.
  int sent() {
    int total = 0;
    for (auto& client : clients_)
      total += client->sent();
    return total;
  }

  // Lets traffic flow until `more` further messages were stored.
  void traffic(int more, std::chrono::milliseconds within = 20s) {
    // The target is relative to the count at call time, so each call needs `more` new messages. A
    // failed ASSERT here returns only from this helper, which is why the test loop checks
    // HasFatalFailure.
    auto target = sent() + more;
    ASSERT_TRUE(eventually([&] { return sent() >= target; }, within)) << "traffic stalled";
  }

  // The proxies are re-pointed only after start because the service may come up on a new port.
  // Connections a proxy opens in between are refused and passed to the client as closed.
  void restart_service() {
    service_->kill();
    service_->start();
    for (auto& proxy : proxies_)
      proxy->set_upstream(service_->port());
  }

  // Each fault is applied in turn, and progress is required after each one. A fault that stalls
  // traffic for 20 s fails the round.
  void round() {
    traffic(20);
    restart_service();
    traffic(20);

    proxies_[1]->cut();
    traffic(20);  // the others go on while three's link is dead
    // After restore, the bytes held in kernel buffers during the cut flow again over the same
    // connections.
    proxies_[1]->restore();

    // Each chunk waits a random 0 to 60 ms. Chunks of different connections overtake one another,
    // while order within one connection is kept.
    for (auto& proxy : proxies_)
      proxy->set_delay(0ms, 60ms);
    traffic(30);
    for (auto& proxy : proxies_)
      proxy->set_delay(0ms, 0ms);

    // Filling the disk needs the size-limited tmpfs; without it this whole step is skipped.
    if (storage_.limited()) {
      // The baseline is taken before the fill, so only refusals caused by this fill count. Clients
      // one and five are at indexes 0 and 2.
      auto refused = clients_[0]->storage_refusals() + clients_[2]->storage_refusals();
      storage_.fill();
      EXPECT_TRUE(eventually(
          [&] {
            return clients_[0]->storage_refusals() + clients_[2]->storage_refusals() > refused;
          },
          20s))
          << "a full disk was never reported";
      // Deleting the filler frees the space, so later writes can succeed.
      storage_.release();
      // What was acknowledged before and after the full disk has to survive a crash as well.
      traffic(10);
      restart_service();
    }

    // This baseline lets a reconnect be seen. Sleeping 1500 ms lets the 700 ms idle timeout drop
    // the connection, and coming back must raise the count.
    auto reconnected = clients_[2]->connections();
    clients_[2]->sleep_for(1500ms);  // past the service's 700 ms idle limit
    EXPECT_TRUE(eventually([&] { return clients_[2]->connections() > reconnected; }, 20s))
        << "the sleeper never came back";
    traffic(20);
  }

  // Passed to the tmpfs mount as "size=48m".
  LimitedStorage storage_{"48m"};
  std::unique_ptr<ServiceProcess> service_;
  std::vector<std::unique_ptr<FaultProxy>> proxies_;
  std::vector<std::unique_ptr<ChaosClient>> clients_;
};

TEST_F(Chaos, EveryMessageIsStoredOnceAndShownOnceAtEveryMember) {
  if (!storage_.limited()) {
    std::cout << "chaos: no size-limited filesystem can be mounted here; the full disk is left "
                 "out\n";
  }
  // Stops early after any fatal failure. rounds() is read again on each pass but returns the same
  // value.
  for (int i = 0; i < rounds() && !HasFatalFailure(); ++i)
    round();
  // A failed round ends the test here, before the final checks run against incomplete traffic.
  ASSERT_FALSE(HasFatalFailure());

  // Clients stop writing new messages, then everything still queued must go out within 60 s.
  for (auto& client : clients_)
    client->finish_writing();
  ASSERT_TRUE(eventually(
      [&] {
        return std::all_of(clients_.begin(), clients_.end(),
                           [](auto& client) { return client->drained(); });
      },
      60s))
      << "messages still unsent after the faults ended";

  // The stored state is taken once, after draining, and every check below compares against this
  // snapshot.
  auto copies = stored(*service_);
  // True when every client shows each stored message of every conversation it belongs to.
  auto shown_everywhere = [&] {
    for (auto& client : clients_) {
      auto mine = client->conversations();
      auto report = client->report();
      for (const auto& [msg_id, entry] : copies) {
        if (mine.count(entry.first) && !report.shown.count(msg_id))
          return false;
      }
    }
    return true;
  };
  // The result is ignored because this only waits up to 20 s for late pushes. The per-message
  // checks below name whatever is still missing.
  eventually(shown_everywhere, 20s);

  int attempted = 0, failed_then_resent = 0, live = 0, caught_up = 0, connections = 0;
  std::map<int, int> replies;
  for (auto& client : clients_) {
    auto report = client->report();
    for (const auto& message : report.outgoing) {
      ++attempted;
      // The bool adds 0 or 1.
      failed_then_resent += message.times_failed > 0;
      auto copy = copies.find(message.msg_id);
      // The first outgoing message missing from storage ends the test here, because `copy` would
      // be end() in the lines that follow.
      ASSERT_NE(copy, copies.end()) << message.msg_id << " was acknowledged but is not stored";
      EXPECT_EQ(copy->second.second, 1) << message.msg_id << " is stored more than once";
      // The stored conversation must be the one the message was sent to.
      EXPECT_EQ(copy->second.first, message.where) << message.msg_id;
    }
    // Every stored message of each of the client's conversations is shown there, once.
    auto mine = client->conversations();
    for (const auto& [msg_id, entry] : copies) {
      if (!mine.count(entry.first))
        continue;
      auto shown = report.shown.find(msg_id);
      EXPECT_NE(shown, report.shown.end()) << client->name() << " never shows " << msg_id;
      // This guard avoids dereferencing end() after the EXPECT above has already failed.
      if (shown != report.shown.end()) {
        EXPECT_EQ(shown->second, entry.first) << msg_id;
      }
    }
    EXPECT_EQ(report.duplicate_live, 0) << client->name() << " got a message pushed twice";
    // operator[] reads 0 when no 500 reply was recorded.
    EXPECT_EQ(report.replies[500], 0) << client->name() << " got an unexplained failure";
    // Only refusals from the full disk are allowed.
    for (const auto& text : report.error_texts) {
      EXPECT_EQ(text, kStorageText) << client->name() << " was refused for another reason";
    }
    for (const auto& [status, count] : report.replies)
      replies[status] += count;
    live += report.live;
    caught_up += report.caught_up;
    connections += report.connections;
  }
  // Every outgoing id was found among the copies. Equal sizes then mean no stored chaos id lies
  // outside the sent ones, as long as outgoing ids do not repeat.
  EXPECT_EQ(static_cast<int>(copies.size()), attempted) << "stored messages nobody sent";

  std::cout << "chaos: " << rounds() << " round(s), " << attempted << " messages sent, "
            << copies.size() << " stored, " << failed_then_resent
            << " failed and arrived when sent again; " << live << " pushed live, " << caught_up
            << " caught up from history over " << connections << " connections\n"
            << "chaos: send answers:";
  // Status 0 is the reply a client records when no answer arrived in time.
  for (const auto& [status, count] : replies) {
    std::cout << " " << (status == 0 ? std::string("none in time") : std::to_string(status))
              << " × " << count;
  }
  std::cout << "\n";
}

}  // namespace
}  // namespace quoril::test
