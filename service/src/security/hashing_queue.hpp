#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quoril {

// Password hashing is deliberately slow and memory-hungry, so it runs on a few threads of its
// own behind a short queue: a burst of sign-ins waits here (or is turned away when the queue
// is full) instead of occupying the workers every other request needs.
class HashingQueue {
 public:
  HashingQueue(unsigned threads, std::size_t max_waiting);
  ~HashingQueue();
  HashingQueue(const HashingQueue&) = delete;
  HashingQueue& operator=(const HashingQueue&) = delete;

  // False, and the job is dropped, when `max_waiting` jobs are already waiting.
  bool try_post(std::function<void()> job);
  // Lets running jobs finish, drops waiting ones and joins the threads. Idempotent.
  void stop();

 private:
  void work();

  std::size_t max_waiting_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> waiting_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quoril
