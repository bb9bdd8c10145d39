#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "realtime/fanout.hpp"
#include "realtime/redis_link.hpp"

namespace quoril {

// The instances of one deployment meet in Redis. Each publishes the events it produces on one
// channel and hands the others' to its own sockets; presence is a sorted set per user of the
// instances that hold a socket of his, each entry scored with the time it lapses. An instance
// renews its entries while it lives; one that dies stops renewing and its users drop out
// when the entries lapse, without anyone cleaning up after it.
//
// Writes go through one queue and one connection on a thread of their own, so an API call
// never waits on Redis to publish; only the presence question asks Redis while the caller
// waits. While Redis is unreachable, events for the other instances are lost (what is stored
// is not: clients load it when they reconnect) and the bus keeps trying to reconnect.
class RedisBus final : public Fanout {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  using Receiver = std::function<void(const BusEvent&)>;
  using Log = std::function<void(const std::string&)>;

  struct Options {
    RedisAddress address;
    std::chrono::seconds presence_ttl{30};
    std::size_t queue_max = 100000;
    Clock clock = [] { return std::chrono::system_clock::now(); };
  };

  // Connects at once, so a wrong address stops the service at start.
  RedisBus(Options options, Receiver receiver, Log log);
  ~RedisBus() override;
  RedisBus(const RedisBus&) = delete;
  RedisBus& operator=(const RedisBus&) = delete;

  void forward(Delivery delivery, const std::vector<std::int64_t>& user_ids, std::string_view event,
               const nlohmann::json& payload) override;
  void came_online(std::int64_t uid) override;
  void went_offline(std::int64_t uid) override;
  bool online_elsewhere(std::int64_t uid) override;

  // Waits until everything queued so far was written (or dropped for want of Redis).
  void flush();
  // Writes what is queued, takes this instance's presence out and stops the threads.
  void stop();
  const std::string& instance() const { return instance_; }

 private:
  using Command = std::vector<std::string>;

  void enqueue(Command command);
  void write_loop();
  void listen_loop();
  std::vector<Command> presence_renewal();
  std::int64_t lapse_ms() const;
  // Waits `delay` unless stopping; false when stopping.
  bool pause(std::chrono::milliseconds delay);

  Options options_;
  Receiver receiver_;
  Log log_;
  std::string instance_;

  std::mutex mutex_;
  std::condition_variable wake_;     // the writer: work queued, or stopping
  std::condition_variable written_;  // flush(): a batch was written
  std::condition_variable stopped_;  // the listener, between attempts to reconnect
  std::deque<Command> queue_;
  std::uint64_t queued_ = 0;
  std::uint64_t done_ = 0;
  std::set<std::int64_t> online_here_;
  bool stopping_ = false;
  bool closed_ = false;                  // the writer has finished: nothing more is queued
  std::unique_ptr<RedisLink> listener_;  // held here so that stop() can interrupt it

  std::mutex query_mutex_;
  std::unique_ptr<RedisLink> query_link_;

  std::thread writer_;
  std::thread listener_thread_;
};

}  // namespace quoril
