#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "realtime/connection.hpp"
#include "realtime/fanout.hpp"

namespace quoril {

// The open sockets of every user and the publish entry point that the API handlers call
// after each change of state. With other instances attached (Fanout), every event also goes
// to them and presence is theirs and ours together.
class Hub {
 public:
  // Before the first socket joins; the fanout outlives the hub's use of it.
  void attach(Fanout* others) { others_ = others; }
  // An event another instance produced: delivered to the sockets here and nowhere else.
  void receive(const BusEvent& event);

  // True when this is the user's first open socket (he has just come online).
  bool join(const std::shared_ptr<Connection>& connection);
  // True when this was the user's last open socket (he has just gone offline). Leaving twice
  // is harmless: the second time finds nothing.
  bool leave(const Connection* connection);

  // Sends `event` to every open socket of each user, each copy carrying one shared ackid.
  void publish(const std::vector<std::int64_t>& user_ids, std::string_view event,
               const nlohmann::json& payload);
  // Sends `event` once to every open socket of each user, without an ackid and never resent:
  // for notices that are stale within seconds (typing), where a late copy is worse than none.
  void signal(const std::vector<std::int64_t>& user_ids, std::string_view event,
              const nlohmann::json& payload);

  // Online on this instance or, with others attached, on any live one.
  bool is_online(std::int64_t user_id) const;
  std::size_t connection_count() const;
  void close_all();
  // Closes every socket of the user (their tokens were revoked); a reconnect needs a new token.
  void disconnect_user(std::int64_t user_id);

 private:
  // Copied under the lock; the caller sends outside it.
  std::vector<std::weak_ptr<Connection>> sockets_of(const std::vector<std::int64_t>& user_ids);
  void publish_here(const std::vector<std::int64_t>& user_ids, std::string_view event,
                    const nlohmann::json& payload);
  void signal_here(const std::vector<std::int64_t>& user_ids, std::string_view event,
                   const nlohmann::json& payload);
  void disconnect_here(std::int64_t user_id);
  bool online_here(std::int64_t user_id) const;

  Fanout* others_ = nullptr;

  mutable std::mutex mutex_;
  std::unordered_map<std::int64_t, std::vector<std::weak_ptr<Connection>>> by_user_;
};

}  // namespace quoril
