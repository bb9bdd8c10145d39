#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quoril {

// How an event reaches sockets: with an ackid and resent until acknowledged (publish), sent
// once (signal), or the users' sockets closed because their tokens were revoked.
enum class Delivery { Publish, Signal, Disconnect };

// One event as it travels between instances.
struct BusEvent {
  std::string origin;  // the instance that produced it
  Delivery delivery = Delivery::Publish;
  std::vector<std::int64_t> user_ids;
  std::string event;
  nlohmann::json payload;
};

std::string encode_bus_event(const BusEvent& event);
// Nothing for text that is not an event of this service: a bad message is dropped, never
// trusted.
std::optional<BusEvent> decode_bus_event(std::string_view text);

// The other instances of a deployment, as the hub sees them: every event produced here goes
// to them, and who is online is the union over all of them.
class Fanout {
 public:
  virtual ~Fanout() = default;

  virtual void forward(Delivery delivery, const std::vector<std::int64_t>& user_ids,
                       std::string_view event, const nlohmann::json& payload) = 0;
  virtual void came_online(std::int64_t uid) = 0;
  virtual void went_offline(std::int64_t uid) = 0;
  // True when another live instance holds a socket of the user.
  virtual bool online_elsewhere(std::int64_t uid) = 0;
};

}  // namespace quoril
