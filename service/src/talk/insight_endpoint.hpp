#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "talk/insight.hpp"

namespace quoril {

// A chat-completion endpoint a deployer runs, which then answers the conversation insight in
// place of the service's own extraction. The key comes from a file or the environment, never
// the command line, and is never printed.
struct InsightEndpointSettings {
  std::string url;  // http(s)://host[:port]/path, taking {"model", "messages"}
  std::string model;
  std::string api_key;  // sent as a bearer token; may be empty for an endpoint without one
  // Below the clients' own 120 s, so they get the service's answer rather than their time-out.
  std::chrono::seconds timeout{100};
};

// The endpoint could not be reached, refused, or answered something unreadable. The message
// is for the operator's log: it never holds the key.
struct InsightEndpointFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The conversation insight from a chat-completion endpoint the deployer runs. A call waits for
// as long as the endpoint takes, up to the configured time: it runs where the insight's limits
// apply (api/insight_api.cpp), never on a request worker.
class InsightEndpoint {
 public:
  explicit InsightEndpoint(InsightEndpointSettings settings);

  // `messages` oldest first. Throws InsightEndpointFailed.
  InsightText ask(const std::vector<SaidText>& messages) const;

 private:
  std::string post(const std::string& body) const;

  InsightEndpointSettings settings_;
};

// The request body: the model, a system prompt asking for a JSON object with the two texts, and
// the conversation as lines "sender：text".
std::string insight_request(const std::string& model, const std::vector<SaidText>& messages);

// The two texts from the endpoint's reply body. A content that is no such JSON object is taken
// whole as the summary; a reply without any content throws InsightEndpointFailed.
InsightText insight_from_reply(const std::string& reply);

}  // namespace quoril
