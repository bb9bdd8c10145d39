#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "auth/limits_store.hpp"

namespace quoril {

// Failures per key: the first `free_failures - 1` cost nothing; from then on each failure
// blocks the key for a delay that doubles from `base` up to `max`. A key is forgotten
// `forget_after` seconds after its last failure.
class GrowingDelay {
 public:
  struct Rule {
    int free_failures;
    std::int64_t base;
    std::int64_t max;
    std::int64_t forget_after;
  };

  // `name` keeps this delay's keys apart from the others' in the store.
  GrowingDelay(LimitsStore& store, std::string name, Rule rule)
      : store_(store), name_(std::move(name)), rule_(rule) {}

  // Seconds left on the key's current delay, if any.
  std::optional<std::int64_t> blocked_for(const std::string& key, std::int64_t now);
  void failure(const std::string& key, std::int64_t now);
  void clear(const std::string& key, std::int64_t now);

 private:
  LimitsStore& store_;
  std::string name_;
  Rule rule_;
};

}  // namespace quoril
