#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store/store.hpp"

namespace quoril {

// Test-only: writes hostile text straight into the store, past the send path's checks and
// escaping, so the interface's own defence is what a test sees. Linked only into the
// quoril-inject-payloads tool, never into the service.

struct InjectionOptions {
  std::string user_mobile = "13800000001";  // who signs in to look
  std::string peer_mobile = "13800000002";  // who writes the other half of the messages
  // Payloads per carrier: 0 puts every payload into every carrier; N picks N spread over the
  // corpus, each carrier starting at another one, so a quick run still covers much of it.
  std::size_t per_carrier = 0;
};

// One group conversation of the two users holding one carrier's messages.
struct InjectedConversation {
  std::string carrier;  // "text", "code", "file", "event", "names"...
  int talk_mode = 2;
  std::int64_t to_from_id = 0;
  std::string name;
  std::vector<std::size_t> payloads;  // indexes into the corpus, in message order
};

struct InjectionLayout {
  std::int64_t user_id = 0;
  std::int64_t peer_id = 0;
  std::vector<InjectedConversation> conversations;
  // Groups named by a payload each ("names" carrier), and the user's remarks for his friends.
  std::vector<std::int64_t> named_groups;

  nlohmann::json to_json() const;
};

// Throws std::runtime_error when either user does not exist (start the service with
// --seed demo first).
InjectionLayout inject_payloads(Store& store, const std::vector<std::string>& payloads,
                                const InjectionOptions& options, std::int64_t now);

}  // namespace quoril
