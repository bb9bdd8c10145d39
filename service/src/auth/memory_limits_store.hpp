#pragma once

#include <mutex>

#include "auth/expiring_map.hpp"
#include "auth/limits_store.hpp"

namespace quoril {

// The limits of one instance alone, in its memory. Memory is bounded by what the longest
// lifetime (a day) brings: expired entries are dropped as time passes.
class MemoryLimitsStore : public LimitsStore {
 public:
  std::int64_t add(const std::string& key, std::int64_t delta, std::int64_t ttl, Lifetime lifetime,
                   std::int64_t now) override;
  std::int64_t count(const std::string& key, std::int64_t now) override;
  bool put(const std::string& key, const std::string& value, std::int64_t ttl, Put mode,
           std::int64_t now) override;
  std::optional<std::string> get(const std::string& key, std::int64_t now) override;
  bool erase(const std::string& key, std::int64_t now) override;

  // Entries held, expired ones not yet dropped included.
  std::size_t size();

 private:
  struct Entry {
    std::int64_t count = 0;
    std::string value;
  };

  std::mutex mutex_;
  ExpiringMap<Entry> entries_;
};

}  // namespace quoril
