#include "api/insight_slots.hpp"

#include "api_error.hpp"

namespace quoril {

InsightSlots::InsightSlots(std::size_t service_wide) : service_wide_(service_wide) {}

InsightSlots::Held InsightSlots::take(std::int64_t uid) {
  {
    std::lock_guard lock(running_->mutex);
    // One person asking again (a double click, a second conversation) waits for his first
    // answer rather than taking a slot from everybody else.
    if (running_->users.contains(uid)) {
      throw ApiError(429, "上一次会话洞察尚未完成，请稍后再试");
    }
    if (running_->users.size() >= service_wide_) {
      throw ApiError(429, "会话洞察繁忙，请稍后再试");
    }
    running_->users.insert(uid);
  }
  return Held(nullptr, [running = running_, uid](const void*) {
    std::lock_guard lock(running->mutex);
    running->users.erase(uid);
  });
}

}  // namespace quoril
