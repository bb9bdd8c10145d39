/*
 * Lets the shared limit tests run on the in-memory store, one fresh instance per call.
 */
#include "auth/memory_limits_store.hpp"
#include "limits_backends.hpp"

namespace quoril::test {

std::vector<std::string> limits_backends() {
  return {"memory"};
}

std::unique_ptr<LimitsStore> make_limits_store(const std::string&) {
  return std::make_unique<MemoryLimitsStore>();
}

}  // namespace quoril::test
