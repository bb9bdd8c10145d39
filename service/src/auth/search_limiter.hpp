#pragma once

#include <cstdint>
#include <string>

#include "auth/limits_store.hpp"

namespace quoril {

// Lookups one user may make of other people (by mobile number, by user id): `limit` in any
// `window` seconds, so `limit` at once and then one every window/limit seconds. Looking
// people up must not turn into walking the number or id space. Counted in two fixed windows,
// the previous one weighted by how much of it still overlaps the last `window` seconds.
class SearchLimiter {
 public:
  // `name` keeps this limiter's counts apart from the others' in the store.
  SearchLimiter(LimitsStore& store, std::string name, int limit, std::int64_t window);
  // Spends one lookup of the user's; false, and nothing spent, when he has none left for now.
  bool admit(std::int64_t user_id, std::int64_t now);

 private:
  LimitsStore& store_;
  std::string name_;
  int limit_;
  std::int64_t window_;
};

}  // namespace quoril
