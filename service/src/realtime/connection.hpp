#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quoril {

// A frame's text, shared by every socket it goes to (and by the copy kept for resending)
// instead of copied for each.
using SharedText = std::shared_ptr<const std::string>;

// One open realtime socket as the rest of the service sees it. Every method may be called
// from any thread; the socket serialises the work on its own strand.
class Connection {
 public:
  virtual ~Connection() = default;

  virtual std::int64_t uid() const = 0;
  // A frame that needs no acknowledgement (pong, connect, event_error).
  virtual void send(SharedText frame) = 0;
  void send(std::string frame) { send(std::make_shared<const std::string>(std::move(frame))); }
  // A frame kept until the client acknowledges `ackid`, resent while it does not.
  virtual void deliver(std::string ackid, SharedText frame) = 0;
  virtual void acknowledge(std::string ackid) = 0;
  // Ends the connection so that the client reconnects (service shutting down).
  virtual void close_going_away() = 0;
};

}  // namespace quoril
