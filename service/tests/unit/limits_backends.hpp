#pragma once

#include <memory>
#include <string>
#include <vector>

#include "auth/limits_store.hpp"

namespace quoril::test {

// The stores the limit rules are tested on: in service_unit_tests the memory store, in
// service_limits_redis_tests the Redis one (against a real redis-server). The same tests run
// on both, with injected time, so the rules are the same whatever keeps their state.
std::vector<std::string> limits_backends();
// A fresh, empty store of that kind.
std::unique_ptr<LimitsStore> make_limits_store(const std::string& backend);

}  // namespace quoril::test
