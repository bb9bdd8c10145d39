/*
 * Queues the task on the default GLib main context. The context owns the heap copy and deletes it
 * through the destroy callback once the single run has returned G_SOURCE_REMOVE.
 */
#include "main_loop.h"

#include <glib.h>

#include <memory>

namespace quoril {

void post_to_main(std::function<void()> task) {
  using Task = std::function<void()>;
  auto owned = std::make_unique<Task>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned.release(), [](gpointer data) { delete static_cast<Task*>(data); });
}

}  // namespace quoril
