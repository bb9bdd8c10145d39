#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct redisContext;
struct redisReply;

namespace quoril {

struct RedisAddress {
  std::string host;
  int port = 6379;
};

// redis://HOST[:PORT]; nothing for anything else.
std::optional<RedisAddress> parse_redis_address(const std::string& address);

using RedisReply = std::unique_ptr<redisReply, void (*)(redisReply*)>;

// One blocking connection to Redis. Signs in with QUORIL_REDIS_PASSWORD when it is set, so
// the password never shows on a command line. Every failure throws; a link that failed once
// is not used again.
class RedisLink {
 public:
  // `timeout`: for connecting and for each reply; zero waits for a reply as long as it takes
  // (a subscriber between messages).
  RedisLink(const RedisAddress& address, std::chrono::milliseconds timeout);

  RedisReply command(const std::vector<std::string>& args);
  // Sends every command before reading any reply: one round trip for the lot.
  void pipeline(const std::vector<std::vector<std::string>>& commands);
  RedisReply next_reply();
  // Makes a reply that another thread waits for come back at once, as a failure.
  void interrupt();

 private:
  void append(const std::vector<std::string>& args);

  std::unique_ptr<redisContext, void (*)(redisContext*)> context_;
};

}  // namespace quoril
