#pragma once

#include <cstddef>
#include <functional>

namespace quoril {

// Runs `work` on a new thread with the given stack size and waits for it. Returns false when
// the thread cannot be created (the work has not run then).
bool run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work);

}  // namespace quoril
