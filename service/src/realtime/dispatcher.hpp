#pragma once

#include <functional>
#include <string_view>

#include "realtime/connection.hpp"
#include "realtime/hub.hpp"
#include "realtime/typing_gate.hpp"
#include "store/contacts.hpp"

namespace quoril {

// What the service does with each frame a client sends. Called on the socket's I/O thread,
// so anything that waits on the database goes to the background runner.
class RealtimeDispatcher {
 public:
  using Job = std::function<void()>;
  using Runner = std::function<void(Job)>;

  RealtimeDispatcher(Hub& hub, ContactStore& contacts) : hub_(hub), contacts_(contacts) {}

  // Where database work runs; until the server hands over its worker pool, it runs inline.
  void run_queries_on(Runner runner) { background_ = std::move(runner); }

  void on_open(Connection& connection);
  // The user's first socket opened (online) or his last one closed (offline): his friends
  // hear of it.
  void on_presence(std::int64_t uid);
  void on_text(Connection& connection, std::string_view text);
  void on_binary(Connection& connection);
  // A frame the socket's rate limit refused.
  void on_refused(Connection& connection);

 private:
  void relay_keyboard(Connection& connection, const nlohmann::json& payload);

  Hub& hub_;
  ContactStore& contacts_;
  TypingGate typing_{std::chrono::seconds(1)};
  Runner background_ = [](Job job) { job(); };
};

}  // namespace quoril
