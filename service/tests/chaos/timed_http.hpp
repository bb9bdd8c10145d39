#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace quoril::test {

// What a client got for one request: status 0 when no answer came in time or the connection
// failed, as a browser's fetch rejects then.
struct TimedReply {
  int status = 0;
  nlohmann::json body;
};

// POSTs JSON to loopback `port` and waits at most `timeout` for the whole answer; the
// connection is closed afterwards either way. Unlike the test support's client, it never
// hangs on a link that has gone silent.
TimedReply post_within(std::uint16_t port, const std::string& path, const nlohmann::json& body,
                       const std::string& token, std::chrono::milliseconds timeout);

}  // namespace quoril::test
