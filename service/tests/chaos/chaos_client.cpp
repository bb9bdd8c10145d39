/*
 * Runs one simulated chat client on two threads that share report_ and the queues under mutex_.
 * The sender thread creates a message every pace while writing, and sends queued messages one at a
 * time through deliver's retry schedule. It parks failures in failed_ until resend_after has
 * passed. The receiver thread keeps one WebSocket open and catches up every conversation from
 * message/records after each connection. It acknowledges ackid frames and records chaos messages
 * through show. The destructor sets stopping_ and joins both threads.
 */
#include "chaos_client.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "timed_http.hpp"

namespace quoril::test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr int kPageSize = 50;

// A process-wide counter keeps ids unique across all clients. The "chaos-" prefix lets show tell
// them apart from history that existed before the run.
std::string next_msg_id(const std::string& name) {
  static std::atomic<int> counter{0};
  char id[40];
  std::snprintf(id, sizeof id, "chaos-%s-%08x", name.c_str(), ++counter);
  return id;
}

}  // namespace

ChaosClient::ChaosClient(std::string name, Signed user, std::uint16_t port, std::vector<Peer> peers,
                         ClientTimings timings)
    : name_(std::move(name)),
      user_(std::move(user)),
      port_(port),
      peers_(std::move(peers)),
      timings_(timings) {}

ChaosClient::~ChaosClient() {
  stopping_ = true;
  if (sender_.joinable())
    sender_.join();
  if (receiver_.joinable())
    receiver_.join();
}

void ChaosClient::start() {
  sender_ = std::thread([this] { send_loop(); });
  receiver_ = std::thread([this] { receive_loop(); });
}

ConversationKey ChaosClient::key_of(const Peer& peer) const {
  if (peer.talk_mode == 2)
    return {2, peer.to_from_id, 0};
  // A private conversation is keyed with the lower id first, so both sides get the same key; users
  // 7 and 3 give (1, 3, 7).
  return {1, std::min(user_.uid, peer.to_from_id), std::max(user_.uid, peer.to_from_id)};
}

std::set<ConversationKey> ChaosClient::conversations() const {
  std::set<ConversationKey> keys;
  for (const auto& peer : peers_)
    keys.insert(key_of(peer));
  return keys;
}

void ChaosClient::sleep_for(std::chrono::milliseconds span) {
  // The wake time is kept as steady_clock ticks in an atomic. Both loops poll it through
  // wait_awake instead of being signalled.
  asleep_until_ = (Clock::now() + span).time_since_epoch().count();
}

bool ChaosClient::asleep() const {
  return Clock::now().time_since_epoch().count() < asleep_until_.load();
}

void ChaosClient::wait_awake() {
  // Polling every 10 ms lets stopping_ end a long sleep quickly.
  while (asleep() && !stopping_)
    std::this_thread::sleep_for(10ms);
}

bool ChaosClient::drained() {
  std::lock_guard lock(mutex_);
  return std::all_of(report_.outgoing.begin(), report_.outgoing.end(),
                     [](const Outgoing& message) { return message.state == SendState::Sent; });
}

ClientReport ChaosClient::report() {
  std::lock_guard lock(mutex_);
  return report_;
}

bool ChaosClient::deliver(const Outgoing& message, const std::string& text) {
  json request{{"type", "text"},
               {"talk_mode", message.to.talk_mode},
               {"to_from_id", message.to.to_from_id},
               {"msg_id", message.msg_id},
               {"quote_id", ""},
               {"body", {{"content", text}, {"text", text}, {"mentions", json::array()}}}};
  // Attempt n first waits n × retry_step after the previous reply, so with the defaults the gaps
  // are 0, 150, 300 … ms. A stop ends the schedule and reports failure.
  for (int attempt = 0; attempt <= timings_.retry_limit && !stopping_; ++attempt) {
    // Waiting in small steps keeps the client responsive to the end of the run.
    for (auto until = Clock::now() + attempt * timings_.retry_step;
         Clock::now() < until && !stopping_;) {
      std::this_thread::sleep_for(5ms);
    }
    wait_awake();
    auto reply =
        post_within(port_, "/api/v1/message/send", request, user_.token, timings_.request_timeout);
    // The lock is taken only after the request returns, so mutex_ is never held during the HTTP
    // call.
    std::lock_guard lock(mutex_);
    ++report_.replies[reply.status];
    if (reply.status == 200) {
      ++sent_;
      return true;
    }
    if (reply.status == 503)
      ++storage_refusals_;
    if (reply.body.is_object() && reply.body.contains("message")) {
      report_.error_texts.insert(reply.body["message"].get<std::string>());
    }
  }
  return false;
}

void ChaosClient::send_loop() {
  auto next_new = Clock::now();
  std::size_t turn = 0;
  while (!stopping_) {
    wait_awake();
    std::optional<std::size_t> index;
    {
      std::lock_guard lock(mutex_);
      auto now = Clock::now();
      if (writing_ && now >= next_new) {
        // Peers are taken in turn, so new messages spread evenly over the conversations.
        const auto& peer = peers_[turn++ % peers_.size()];
        report_.outgoing.push_back({next_msg_id(name_), key_of(peer), peer});
        queue_.push_back(report_.outgoing.size() - 1);
        next_new = now + timings_.pace;
      }
      for (auto it = failed_.begin(); it != failed_.end();) {
        if (it->first <= now) {
          // A resend keeps its msg_id and goes back to Sending, so drained() stays false until it
          // arrives.
          report_.outgoing[it->second].state = SendState::Sending;
          queue_.push_back(it->second);
          it = failed_.erase(it);
        } else {
          ++it;
        }
      }
      if (!queue_.empty()) {
        index = queue_.front();
        queue_.pop_front();
      }
    }
    if (!index) {
      std::this_thread::sleep_for(5ms);
      continue;
    }
    Outgoing message;
    {
      std::lock_guard lock(mutex_);
      // The copy is made under the lock so that deliver can run without holding mutex_.
      message = report_.outgoing[*index];
    }
    bool sent = deliver(message, name_ + " " + message.msg_id);
    std::lock_guard lock(mutex_);
    auto& stored = report_.outgoing[*index];
    if (sent) {
      stored.state = SendState::Sent;
    } else if (!stopping_) {
      stored.state = SendState::Failed;
      ++stored.times_failed;
      failed_.emplace_back(Clock::now() + timings_.resend_after, *index);
    }
  }
}

void ChaosClient::show(const json& record, const ConversationKey& where, bool live) {
  auto msg_id = record.value("msg_id", "");
  if (msg_id.rfind("chaos-", 0) != 0)
    return;  // the demo history from before the run
  std::lock_guard lock(mutex_);
  if (live) {
    ++report_.live;
    // this_connection_ is cleared for every new socket, so a count above one means the same msg_id
    // was pushed twice on this connection.
    if (++this_connection_[msg_id] > 1)
      ++report_.duplicate_live;
  } else if (!report_.shown.count(msg_id)) {
    ++report_.caught_up;
  }
  report_.shown.emplace(msg_id, where);
}

bool ChaosClient::catch_up() {
  for (const auto& peer : peers_) {
    auto where = key_of(peer);
    // known is the highest sequence an earlier catch-up reached. Paging stops at the page that
    // reaches it, or at a page shorter than kPageSize.
    std::int64_t known = 0, newest = 0, cursor = 0;
    {
      std::lock_guard lock(mutex_);
      known = caught_up_to_[where];
    }
    while (!stopping_) {
      auto page = post_within(port_, "/api/v1/message/records",
                              {{"talk_mode", peer.talk_mode},
                               {"to_from_id", peer.to_from_id},
                               {"cursor", cursor},
                               {"limit", kPageSize}},
                              user_.token, timings_.request_timeout);
      if (page.status != 200) {
        // The link or the service is down again: the next connection catches up.
        return false;
      }
      const auto& items = page.body["items"];
      bool reached = items.size() < static_cast<std::size_t>(kPageSize);
      for (const auto& item : items) {
        auto sequence = item["sequence"].get<std::int64_t>();
        newest = std::max(newest, sequence);
        reached = reached || sequence <= known;
        show(item, where, false);
      }
      if (reached)
        break;
      cursor = page.body["cursor"].get<std::int64_t>();
    }
    std::lock_guard lock(mutex_);
    // Taking the max keeps the mark from moving backwards when this pass saw nothing newer.
    caught_up_to_[where] = std::max(known, newest);
  }
  return !stopping_;
}

void ChaosClient::receive_loop() {
  std::unique_ptr<WsClient> socket;
  std::set<std::string> acked;
  auto last_ping = Clock::now();
  while (!stopping_) {
    wait_awake();
    if (!socket || socket->is_closed()) {
      if (socket) {
        socket.reset();
        std::this_thread::sleep_for(timings_.reconnect_wait);
      }
      try {
        socket = WsClient::connect(port_, "/wss/default.io?token=" + user_.token).first;
      } catch (const std::exception&) {
        socket.reset();
      }
      if (!socket) {
        std::this_thread::sleep_for(timings_.reconnect_wait);
        continue;
      }
      {
        std::lock_guard lock(mutex_);
        ++report_.connections;
        ++connections_;
        this_connection_.clear();
      }
      if (!catch_up()) {
        // Whatever arrived meanwhile may be missing: start over with a new connection.
        socket.reset();
        std::this_thread::sleep_for(timings_.reconnect_wait);
        continue;
      }
      // The heartbeat timer restarts after catch-up, which can take longer than one heartbeat.
      last_ping = Clock::now();
    }
    if (Clock::now() - last_ping >= timings_.heartbeat) {
      socket->send(R"({"event":"ping"})");
      last_ping = Clock::now();
    }
    auto text = socket->next(20ms);
    if (!text)
      continue;
    auto frame = json::parse(*text, nullptr, false);
    if (!frame.is_object())
      continue;
    // Every ackid is acknowledged, even a repeat, but only the first frame with a given ackid is
    // processed. The set lasts the whole loop, across reconnections.
    if (frame.contains("ackid") && frame["ackid"].is_string()) {
      auto ackid = frame["ackid"].get<std::string>();
      socket->send(json{{"event", "ack"}, {"ackid", ackid}}.dump());
      if (!acked.insert(ackid).second)
        continue;
    }
    if (frame.value("event", "") == "im.message") {
      const auto& payload = frame["payload"];
      // The payload names the conversation from this client's side, so key_of rebuilds the stored
      // key from this client's uid.
      Peer from{payload.value("talk_mode", 0), payload.value("to_from_id", std::int64_t{0})};
      show(payload["body"], key_of(from), true);
    }
  }
}

}  // namespace quoril::test
