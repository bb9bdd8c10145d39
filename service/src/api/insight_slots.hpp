#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace quoril {

// Conversation insights running at once on this instance: one per user, and `service_wide`
// in all (as many as there are insight threads, so none waits behind another).
class InsightSlots {
 public:
  // Held by a running insight; its slot is free again when the last copy is dropped.
  using Held = std::shared_ptr<const void>;

  explicit InsightSlots(std::size_t service_wide);

  // Throws ApiError 429 when the user has an insight running already, or every slot is taken.
  Held take(std::int64_t uid);

 private:
  struct Running {
    std::mutex mutex;
    std::unordered_set<std::int64_t> users;
  };

  std::size_t service_wide_;
  // Shared with the held slots: a job being dropped at shutdown may still hold one after the
  // router that owns these slots is gone.
  std::shared_ptr<Running> running_ = std::make_shared<Running>();
};

}  // namespace quoril
