#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quoril::test {

struct HttpReply {
  int status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  nlohmann::json json() const;
  std::string header(const std::string& lower_name) const;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

HttpReply http_request(std::uint16_t port, const std::string& method, const std::string& target,
                       const std::string& body = {}, const Headers& headers = {});
HttpReply post_json(std::uint16_t port, const std::string& path, const nlohmann::json& body,
                    const std::string& token = {});
// Writes `bytes` as they are and returns whatever comes back until the service closes.
std::string raw_exchange(std::uint16_t port, const std::string& bytes);

// A WebSocket client whose frames are collected by a background loop, so tests can wait
// for the next frame with a time-out.
class WsClient {
 public:
  // The client, or the HTTP status of the refused upgrade.
  static std::pair<std::unique_ptr<WsClient>, int> connect(std::uint16_t port,
                                                           const std::string& target);
  ~WsClient();

  void send(const std::string& text);
  void send_binary(const std::string& bytes);
  std::optional<std::string> next(std::chrono::milliseconds timeout);
  // The next frame whose event is `event`, skipping others.
  std::optional<nlohmann::json> next_event(const std::string& event,
                                           std::chrono::milliseconds timeout);
  // Waits until the service closes the socket; its close code, if it closed in time.
  std::optional<int> wait_closed(std::chrono::milliseconds timeout);
  bool is_closed();

  struct Impl;

 private:
  explicit WsClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quoril::test
