#pragma once

#include <string_view>

#include "realtime/connection.hpp"
#include "realtime/hub.hpp"
#include "store/contacts.hpp"

namespace quoril {

// What the service does with each frame a client sends.
class RealtimeDispatcher {
 public:
  RealtimeDispatcher(Hub& hub, ContactStore& contacts) : hub_(hub), contacts_(contacts) {}

  void on_open(Connection& connection);
  void on_text(Connection& connection, std::string_view text);
  void on_binary(Connection& connection);

 private:
  void relay_keyboard(Connection& connection, const nlohmann::json& payload);

  Hub& hub_;
  ContactStore& contacts_;
};

}  // namespace quoril
