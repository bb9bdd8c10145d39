#include "realtime/redis_link.hpp"

#include <hiredis/hiredis.h>
#include <sys/socket.h>

#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace quoril {
namespace {

timeval to_timeval(std::chrono::milliseconds ms) {
  // 2500 ms becomes {2 s, 500000 µs}.
  return timeval{static_cast<time_t>(ms.count() / 1000),
                 static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

}  // namespace

std::optional<RedisAddress> parse_redis_address(const std::string& address) {
  constexpr std::string_view kScheme = "redis://";
  if (!address.starts_with(kScheme)) {
    return std::nullopt;
  }
  auto rest = std::string_view(address).substr(kScheme.size());
  if (rest.ends_with('/')) {
    rest.remove_suffix(1);
  }
  RedisAddress out;
  auto colon = rest.rfind(':');
  out.host = std::string(rest.substr(0, colon));
  if (colon != std::string_view::npos) {
    auto digits = rest.substr(colon + 1);
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out.port);
    // The port must be all digits and within 1–65535, so "99999" and "80x" both fail.
    if (error != std::errc() || end != digits.data() + digits.size() || out.port < 1 ||
        out.port > 65535) {
      return std::nullopt;
    }
  }
  // A host that is empty or holds '/' or '@' is refused, so a path or user info after the scheme
  // fails.
  if (out.host.empty() || out.host.find_first_of("/@") != std::string::npos) {
    return std::nullopt;
  }
  return out;
}

RedisLink::RedisLink(const RedisAddress& address, std::chrono::milliseconds timeout)
    : context_(nullptr, redisFree) {
  // A zero timeout still connects within 2 s, so a subscriber link to a wrong address fails rather
  // than hanging. Afterwards a zero timeval leaves socket reads without a limit.
  auto connect_timeout = to_timeval(timeout.count() > 0 ? timeout : std::chrono::seconds(2));
  context_.reset(redisConnectWithTimeout(address.host.c_str(), address.port, connect_timeout));
  if (!context_ || context_->err) {
    throw std::runtime_error("Redis " + address.host + ":" + std::to_string(address.port) + ": " +
                             (context_ ? context_->errstr : "out of memory"));
  }
  if (timeout.count() > 0) {
    redisSetTimeout(context_.get(), to_timeval(timeout));
  } else {
    redisSetTimeout(context_.get(), timeval{0, 0});
  }
  if (const char* password = std::getenv("QUORIL_REDIS_PASSWORD"); password && *password) {
    // An error reply to AUTH throws out of the constructor, and context_ is then freed by its
    // deleter.
    command({"AUTH", password});
  }
}

void RedisLink::append(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const auto& arg : args) {
    argv.push_back(arg.data());
    lengths.push_back(arg.size());
  }
  if (redisAppendCommandArgv(context_.get(), static_cast<int>(argv.size()), argv.data(),
                             lengths.data()) != REDIS_OK) {
    throw std::runtime_error(std::string("Redis: ") + context_->errstr);
  }
}

RedisReply RedisLink::next_reply() {
  void* raw = nullptr;
  if (redisGetReply(context_.get(), &raw) != REDIS_OK || !raw) {
    throw std::runtime_error(std::string("Redis: ") +
                             (context_->err ? context_->errstr : "connection lost"));
  }
  RedisReply reply(static_cast<redisReply*>(raw), [](redisReply* r) { freeReplyObject(r); });
  // Error replies become exceptions, so callers never get a reply of type error.
  if (reply->type == REDIS_REPLY_ERROR) {
    throw std::runtime_error("Redis: " + std::string(reply->str, reply->len));
  }
  return reply;
}

RedisReply RedisLink::command(const std::vector<std::string>& args) {
  append(args);
  return next_reply();
}

void RedisLink::pipeline(const std::vector<std::vector<std::string>>& commands) {
  for (const auto& args : commands) {
    append(args);
  }
  // One reply per command, in sending order. If one throws, the rest stay unread and the link's
  // replies no longer line up with its commands.
  for (std::size_t i = 0; i < commands.size(); ++i) {
    next_reply();
  }
}

// Shutting the socket down from another thread makes a blocked read in next_reply return, which
// surfaces there as an exception.
void RedisLink::interrupt() {
  ::shutdown(context_->fd, SHUT_RDWR);
}

}  // namespace quoril
