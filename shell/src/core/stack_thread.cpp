/*
 * Runs a function on a new thread with a chosen stack size and blocks until that function returns.
 */
#include "stack_thread.h"

#include <pthread.h>

namespace quoril {
namespace {

void* trampoline(void* arg) {
  (*static_cast<std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

bool run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0)
    return false;
  pthread_t thread{};
  const bool created = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
                       pthread_create(&thread, &attr, trampoline, &work) == 0;
  pthread_attr_destroy(&attr);
  if (created)
    pthread_join(thread, nullptr);
  return created;
}

}  // namespace quoril
