#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "client.hpp"
#include "conversations.hpp"

namespace quoril::test {

// A conversation as the service stores it: (talk_mode, low id, high id); groups (2, id, 0).
using ConversationKey = std::tuple<int, std::int64_t, std::int64_t>;

// One conversation as its member names it in requests.
struct Peer {
  int talk_mode = 1;
  std::int64_t to_from_id = 0;
};

// The interface's timings, scaled down so a run takes seconds. The interface waits
// n × 1500 ms before retry n of a send (n = 0 … 5) and then shows the message as failed.
struct ClientTimings {
  std::chrono::milliseconds retry_step{150};
  int retry_limit = 6;
  std::chrono::milliseconds request_timeout{1000};
  std::chrono::milliseconds heartbeat{150};
  std::chrono::milliseconds reconnect_wait{100};
  std::chrono::milliseconds resend_after{400};  // when the user presses "send again"
  std::chrono::milliseconds pace{40};           // a new message this often
};

enum class SendState { Sending, Sent, Failed };

struct Outgoing {
  std::string msg_id;
  ConversationKey where;
  Peer to;
  SendState state = SendState::Sending;
  int times_failed = 0;  // how often it ended as failed and was sent again
};

// What one client saw, for the checks at the end.
struct ClientReport {
  std::vector<Outgoing> outgoing;
  std::map<std::string, ConversationKey> shown;  // msg_id → where it is shown
  std::map<int, int> replies;                    // send answers by status; 0: none in time
  std::set<std::string> error_texts;             // what the non-200 answers said
  int live = 0;                                  // messages that came over the socket
  int caught_up = 0;                             // ... that came from history after reconnecting
  int duplicate_live = 0;  // one message pushed twice on one connection (after ack dedup)
  int connections = 0;
};

// Models the interface's messaging against the service over a link the harness controls:
//  - sending: each message gets a client id once; a failed attempt is retried with the same
//    id after n × retry_step, up to retry_limit times, then the message is failed; the user
//    sends failed ones again (same id) after resend_after. One send is in flight at a time.
//  - receiving: one socket with a heartbeat; frames with an ackid are acknowledged and a
//    repeated ackid is dropped; after every (re)connection the history of each conversation
//    is read back to what the last catch-up had, and merged by msg_id as the dialogue does.
// sleep_for() stops everything, as a machine that sleeps: no heartbeat, no reading, no sends.
class ChaosClient {
 public:
  ChaosClient(std::string name, Signed user, std::uint16_t port, std::vector<Peer> peers,
              ClientTimings timings = {});
  ~ChaosClient();
  ChaosClient(const ChaosClient&) = delete;
  ChaosClient& operator=(const ChaosClient&) = delete;

  void start();
  // No new messages from now on; failed ones are still sent again until they arrive.
  void finish_writing() { writing_ = false; }
  void sleep_for(std::chrono::milliseconds span);
  bool drained();
  int sent() const { return sent_; }
  int connections() const { return connections_; }
  int storage_refusals() const { return storage_refusals_; }
  ClientReport report();
  const std::string& name() const { return name_; }
  ConversationKey key_of(const Peer& peer) const;
  std::set<ConversationKey> conversations() const;

 private:
  using Clock = std::chrono::steady_clock;
  void send_loop();
  void receive_loop();
  bool asleep() const;
  void wait_awake();
  // One message through the retry schedule; true once the service stored it.
  bool deliver(const Outgoing& message, const std::string& text);
  void show(const nlohmann::json& record, const ConversationKey& where, bool live);
  // False when the history could not be read (the socket is then opened again).
  bool catch_up();

  std::string name_;
  Signed user_;
  std::uint16_t port_;
  std::vector<Peer> peers_;
  ClientTimings timings_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> writing_{true};
  std::atomic<Clock::rep> asleep_until_{0};
  std::atomic<int> sent_{0};
  std::atomic<int> connections_{0};
  std::atomic<int> storage_refusals_{0};

  std::mutex mutex_;
  ClientReport report_;
  std::deque<std::size_t> queue_;                                  // indexes into report_.outgoing
  std::vector<std::pair<Clock::time_point, std::size_t>> failed_;  // resend at
  std::map<std::string, int> this_connection_;  // msg_id → pushes on the current socket
  std::map<ConversationKey, std::int64_t> caught_up_to_;

  std::thread sender_;
  std::thread receiver_;
};

}  // namespace quoril::test
