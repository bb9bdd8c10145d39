#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <utility>

namespace quoril {

// Caps the connections open at once (HTTP and sockets alike), so a crowd of clients cannot
// take the descriptors the service needs for its database and files.
class ConnectionLimit {
 public:
  // Held for the life of one connection; gives the place back when destroyed.
  class Slot {
   public:
    Slot(Slot&& other) noexcept : count_(std::exchange(other.count_, nullptr)) {}
    Slot& operator=(Slot&&) = delete;
    ~Slot() {
      if (count_) {
        count_->fetch_sub(1, std::memory_order_relaxed);
      }
    }

   private:
    friend class ConnectionLimit;
    explicit Slot(std::atomic<std::size_t>* count) : count_(count) {}
    std::atomic<std::size_t>* count_;
  };

  explicit ConnectionLimit(std::size_t max) : max_(max) {}

  // A slot, or nothing when `max` connections are already open.
  std::optional<Slot> try_acquire() {
    auto open = count_.load(std::memory_order_relaxed);
    do {
      if (open >= max_) {
        return std::nullopt;
      }
    } while (!count_.compare_exchange_weak(open, open + 1, std::memory_order_relaxed));
    return Slot(&count_);
  }

  std::size_t open() const { return count_.load(std::memory_order_relaxed); }

 private:
  std::size_t max_;
  std::atomic<std::size_t> count_{0};
};

}  // namespace quoril
