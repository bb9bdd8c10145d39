/*
 * Implements LimitsStore in process memory over one ExpiringMap. Every method holds the mutex for
 * its whole body. Writing calls first drop expired entries, while reading calls pass now to find
 * and leave cleanup to the next write.
 */
#include "auth/memory_limits_store.hpp"

namespace quoril {

std::int64_t MemoryLimitsStore::add(const std::string& key, std::int64_t delta, std::int64_t ttl,
                                    Lifetime lifetime, std::int64_t now) {
  std::lock_guard lock(mutex_);
  entries_.forget_expired(now);
  auto* entry = entries_.find(key, now);
  if (!entry) {
    // A key that is missing or expired starts fresh at delta, with its expiry at now + ttl,
    // whatever the lifetime.
    return entries_.put(key, Entry{delta, {}}, now + ttl).count;
  }
  entry->count += delta;
  auto result = entry->count;
  // FromLast moves the expiry to now + ttl on every add. FromFirst keeps the expiry set when the
  // entry was created, so a day counter ends a day after its first add.
  if (lifetime == Lifetime::FromLast) {
    entries_.put(key, std::move(*entry), now + ttl);
  }
  return result;
}

std::int64_t MemoryLimitsStore::count(const std::string& key, std::int64_t now) {
  std::lock_guard lock(mutex_);
  auto* entry = entries_.find(key, now);
  return entry ? entry->count : 0;
}

bool MemoryLimitsStore::put(const std::string& key, const std::string& value, std::int64_t ttl,
                            Put mode, std::int64_t now) {
  std::lock_guard lock(mutex_);
  entries_.forget_expired(now);
  if (mode == Put::IfAbsent && entries_.find(key, now)) {
    return false;
  }
  entries_.put(key, Entry{0, value}, now + ttl);
  return true;
}

std::optional<std::string> MemoryLimitsStore::get(const std::string& key, std::int64_t now) {
  std::lock_guard lock(mutex_);
  auto* entry = entries_.find(key, now);
  return entry ? std::optional(entry->value) : std::nullopt;
}

bool MemoryLimitsStore::erase(const std::string& key, std::int64_t now) {
  std::lock_guard lock(mutex_);
  bool live = entries_.find(key, now) != nullptr;
  entries_.erase(key);
  return live;
}

std::size_t MemoryLimitsStore::size() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace quoril
