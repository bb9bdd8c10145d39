/*
 * Implements LimitsStore on Redis, running one Lua script per call through EVAL on a single
 * prefixed key. Each script keeps the value or count and its expiry `e` in a hash, and compares
 * `e` with the caller's now. run borrows an idle RedisLink or opens one, converts the reply, and
 * returns the link to a bounded pool. Any failure is logged and becomes LimitsUnavailable.
 */
#include "auth/redis_limits_store.hpp"

#include <hiredis/hiredis.h>

#include <chrono>

namespace quoril {
namespace {

// A request waits this long at most for Redis before it is refused.
constexpr std::chrono::milliseconds kTimeout{1000};
// Once this many links are pooled, any further link is dropped after use instead of kept.
constexpr std::size_t kMaxIdleLinks = 8;

// Every script reads the entry's expiry `e` and treats it as gone once ARGV[1] (now) reaches
// it; EXPIRE, at least a second, lets Redis drop it later.
constexpr const char* kAdd = R"(
local now = tonumber(ARGV[1])
local e = tonumber(redis.call('HGET', KEYS[1], 'e') or '0')
local n = 0
if e > now then n = tonumber(redis.call('HGET', KEYS[1], 'n') or '0') end
n = n + tonumber(ARGV[2])
if e <= now or ARGV[4] == '1' then e = now + tonumber(ARGV[3]) end
redis.call('DEL', KEYS[1])
redis.call('HSET', KEYS[1], 'n', n, 'e', e)
redis.call('EXPIRE', KEYS[1], math.max(e - now, 1))
return n)";

constexpr const char* kCount = R"(
local e = tonumber(redis.call('HGET', KEYS[1], 'e') or '0')
if e <= tonumber(ARGV[1]) then return 0 end
return tonumber(redis.call('HGET', KEYS[1], 'n') or '0'))";

// With IfAbsent (ARGV[4] is '1') it returns 0 while a live entry exists. Otherwise the key is
// rebuilt from scratch, dropping any count 'n'.
constexpr const char* kPut = R"(
local now = tonumber(ARGV[1])
if ARGV[4] == '1' and tonumber(redis.call('HGET', KEYS[1], 'e') or '0') > now then return 0 end
local e = now + tonumber(ARGV[3])
redis.call('DEL', KEYS[1])
redis.call('HSET', KEYS[1], 'v', ARGV[2], 'e', e)
redis.call('EXPIRE', KEYS[1], math.max(e - now, 1))
return 1)";

constexpr const char* kGet = R"(
local e = tonumber(redis.call('HGET', KEYS[1], 'e') or '0')
if e <= tonumber(ARGV[1]) then return false end
return redis.call('HGET', KEYS[1], 'v'))";

// Deletes even an expired entry but returns 1 only if it was live, so of two racing erases just
// one sees 1.
constexpr const char* kErase = R"(
local e = tonumber(redis.call('HGET', KEYS[1], 'e') or '0')
redis.call('DEL', KEYS[1])
if e > tonumber(ARGV[1]) then return 1 end
return 0)";

}  // namespace

RedisLimitsStore::RedisLimitsStore(RedisAddress address, std::string prefix, Log log)
    : address_(std::move(address)), prefix_(std::move(prefix)), log_(std::move(log)) {}

RedisLimitsStore::Reply RedisLimitsStore::run(const char* script, const std::string& key,
                                              std::vector<std::string> args) {
  // EVAL with one key: KEYS[1] is the prefixed key, and args become ARGV[1] onward.
  std::vector<std::string> command{"EVAL", script, "1", prefix_ + key};
  command.insert(command.end(), std::make_move_iterator(args.begin()),
                 std::make_move_iterator(args.end()));
  // The link is taken out under the lock and used outside it. Threads therefore never share a
  // link, and a slow Redis never holds the mutex.
  std::unique_ptr<RedisLink> link;
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      link = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  Reply out;
  try {
    if (!link) {
      link = std::make_unique<RedisLink>(address_, kTimeout);
    }
    auto reply = link->command(command);
    // Other reply types, such as nil, leave integer 0 and text empty. kGet's Lua false arrives as
    // nil, so get returns nullopt.
    if (reply->type == REDIS_REPLY_INTEGER) {
      out.integer = reply->integer;
    } else if (reply->type == REDIS_REPLY_STRING) {
      out.text = std::string(reply->str, reply->len);
    }
  } catch (const std::exception& error) {
    // The link is dropped: one that failed once is not used again.
    log_(std::string("limits: ") + error.what());
    throw LimitsUnavailable();
  }
  // A link goes back to the pool only after a command succeeded on it.
  std::lock_guard lock(mutex_);
  if (idle_.size() < kMaxIdleLinks) {
    idle_.push_back(std::move(link));
  }
  return out;
}

std::int64_t RedisLimitsStore::add(const std::string& key, std::int64_t delta, std::int64_t ttl,
                                   Lifetime lifetime, std::int64_t now) {
  // kAdd adds into a live count or restarts at delta. With FromLast ('1'), every add also moves
  // the expiry to now + ttl.
  return run(kAdd, key,
             {std::to_string(now), std::to_string(delta), std::to_string(ttl),
              lifetime == Lifetime::FromLast ? "1" : "0"})
      .integer;
}

std::int64_t RedisLimitsStore::count(const std::string& key, std::int64_t now) {
  return run(kCount, key, {std::to_string(now)}).integer;
}

bool RedisLimitsStore::put(const std::string& key, const std::string& value, std::int64_t ttl,
                           Put mode, std::int64_t now) {
  return run(kPut, key,
             {std::to_string(now), value, std::to_string(ttl), mode == Put::IfAbsent ? "1" : "0"})
             .integer == 1;
}

std::optional<std::string> RedisLimitsStore::get(const std::string& key, std::int64_t now) {
  return run(kGet, key, {std::to_string(now)}).text;
}

bool RedisLimitsStore::erase(const std::string& key, std::int64_t now) {
  return run(kErase, key, {std::to_string(now)}).integer == 1;
}

}  // namespace quoril
