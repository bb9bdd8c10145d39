#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace quoril {

// Entries that are forgotten at their own expiry time. An index ordered by expiry finds the
// expired ones, so memory stays bounded without a scan over everything on each call.
template <typename Value>
class ExpiringMap {
 public:
  // The live entry for `key`, or nullptr.
  Value* find(const std::string& key, std::int64_t now) {
    auto it = entries_.find(key);
    return it == entries_.end() || it->second.expires_at <= now ? nullptr : &it->second.value;
  }

  // Inserts or replaces the entry; it is forgotten at `expires_at`.
  Value& put(const std::string& key, Value value, std::int64_t expires_at) {
    by_expiry_.emplace(expires_at, key);
    auto& slot = entries_[key];
    slot = Slot{std::move(value), expires_at};
    return slot.value;
  }

  // Moves the expiry of an existing entry later (never earlier).
  void extend(const std::string& key, std::int64_t expires_at) {
    auto it = entries_.find(key);
    if (it != entries_.end() && expires_at > it->second.expires_at) {
      it->second.expires_at = expires_at;
      by_expiry_.emplace(expires_at, key);
    }
  }

  void erase(const std::string& key) { entries_.erase(key); }

  void forget_expired(std::int64_t now) {
    while (!by_expiry_.empty() && by_expiry_.begin()->first <= now) {
      auto it = entries_.find(by_expiry_.begin()->second);
      // A replaced or extended entry left an older index line behind; only the latest counts.
      if (it != entries_.end() && it->second.expires_at <= now) {
        entries_.erase(it);
      }
      by_expiry_.erase(by_expiry_.begin());
    }
  }

  std::size_t size() const { return entries_.size(); }

 private:
  struct Slot {
    Value value;
    std::int64_t expires_at = 0;
  };

  std::unordered_map<std::string, Slot> entries_;
  std::multimap<std::int64_t, std::string> by_expiry_;
};

}  // namespace quoril
