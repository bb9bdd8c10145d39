#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "http/router.hpp"

namespace quoril {

// One send request of message/send, once the sender may speak in the conversation.
struct SendRequest {
  std::int64_t uid = 0;
  int talk_mode = 0;
  std::int64_t to_from_id = 0;
  const nlohmann::json& body;  // the request's `body` object
  std::int64_t now = 0;
};

// What a request becomes once stored: the message kind and its `extra`.
struct MessageContent {
  int msg_type = 0;
  nlohmann::json extra;
};

// Builds the stored content of one request `type`; throws ApiError on bad input.
using SendKind = std::function<MessageContent(const SendRequest&)>;

// A request type that is not one message of the conversation it names (a forward makes
// copies elsewhere): it answers the whole request itself.
using SendHandler = std::function<nlohmann::json(const ApiCall&)>;

// The request types message/send accepts. Each area registers the kinds it owns (files,
// emoticons, forwards...), so the send path itself does not grow with them.
class SendKinds {
 public:
  void add(std::string type, SendKind kind) {
    kinds_.insert_or_assign(std::move(type), std::move(kind));
  }

  const SendKind* find(std::string_view type) const {
    auto found = kinds_.find(type);
    return found == kinds_.end() ? nullptr : &found->second;
  }

  void add_handler(std::string type, SendHandler handler) {
    handlers_.insert_or_assign(std::move(type), std::move(handler));
  }

  const SendHandler* find_handler(std::string_view type) const {
    auto found = handlers_.find(type);
    return found == handlers_.end() ? nullptr : &found->second;
  }

 private:
  std::map<std::string, SendKind, std::less<>> kinds_;
  std::map<std::string, SendHandler, std::less<>> handlers_;
};

}  // namespace quoril
