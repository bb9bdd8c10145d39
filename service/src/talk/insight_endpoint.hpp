#pragma once

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "config.hpp"
#include "talk/insight.hpp"

namespace quoril {

// Every call slot is taken; the caller should try again later.
struct InsightEndpointBusy : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The endpoint could not be reached, refused, or answered something unreadable. The message
// is for the operator's log: it never holds the key.
struct InsightEndpointFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The conversation insight from a chat-completion endpoint the deployer runs. A call holds a
// request worker for as long as the endpoint takes, so only a few run at once and each gives
// up after the configured time.
class InsightEndpoint {
 public:
  static constexpr int kMaxCalls = 2;

  explicit InsightEndpoint(InsightEndpointSettings settings);

  // `messages` oldest first. Throws InsightEndpointBusy or InsightEndpointFailed.
  InsightText ask(const std::vector<SaidText>& messages) const;

 private:
  std::string post(const std::string& body) const;

  InsightEndpointSettings settings_;
  mutable std::atomic<int> calls_{0};
};

// The request body: the model, a system prompt asking for a JSON object with the two texts, and
// the conversation as lines "sender：text".
std::string insight_request(const std::string& model, const std::vector<SaidText>& messages);

// The two texts from the endpoint's reply body. A content that is no such JSON object is taken
// whole as the summary; a reply without any content throws InsightEndpointFailed.
InsightText insight_from_reply(const std::string& reply);

}  // namespace quoril
