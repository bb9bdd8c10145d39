#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quoril {

// A few threads of their own behind a short queue, for work too slow or too heavy for the
// request workers (password hashing, the conversation insight): a burst waits here, or is
// turned away when the queue is full, instead of occupying the workers every other request
// needs.
class JobQueue {
 public:
  JobQueue(unsigned threads, std::size_t max_waiting);
  ~JobQueue();
  JobQueue(const JobQueue&) = delete;
  JobQueue& operator=(const JobQueue&) = delete;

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
