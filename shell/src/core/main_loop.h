#pragma once

#include <functional>

namespace quoril {

// Runs `task` on the thread that runs the default GLib main loop (the window's). Worker threads
// use it to hand results back: the page and its bridge live on that thread only.
void post_to_main(std::function<void()> task);

}  // namespace quoril
