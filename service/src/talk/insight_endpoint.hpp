#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "config.hpp"
#include "talk/insight.hpp"

namespace quoril {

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
