/*
 * Checks run_on_thread_with_stack: the work runs on a thread other than the caller's, with at
 * least the requested stack. A stack size too small for any thread makes the call return false
 * without running the work.
 */
#include "stack_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

namespace quoril {
namespace {

TEST(StackThread, RunsTheWorkOnAThreadWithTheRequestedStack) {
  const std::size_t requested = 8 * 1024 * 1024;
  std::size_t granted = 0;
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  ASSERT_TRUE(run_on_thread_with_stack(requested, [&] {
    other_thread = !pthread_equal(pthread_self(), caller);
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &granted);
    pthread_attr_destroy(&attr);
  }));
  EXPECT_TRUE(other_thread);
  // At least, not equal: the system may round the stack size up.
  EXPECT_GE(granted, requested);
}

TEST(StackThread, ReportsAThreadThatCannotBeCreated) {
  bool ran = false;
  EXPECT_FALSE(run_on_thread_with_stack(1, [&] { ran = true; }));  // below PTHREAD_STACK_MIN
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quoril
