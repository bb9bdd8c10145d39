/*
 * Registers the page bridge's window commands on the router. Each is named "plugin:window|" plus
 * the operation, and all of them act on the one NativeWindow passed in. Two local helpers cover
 * the common shapes: action runs a window call and answers null, and query returns whatever JSON
 * its function builds. Close and start_dragging are written out in full because they read an
 * argument or can fail. The window is captured by reference, so it must outlive the router's
 * handlers.
 */
#include "plugins.h"

namespace quoril {

void install_window_commands(CommandRouter& router, NativeWindow& w) {
  // f is copied into the handler, so the temporary lambda passed at each call site stays usable
  // after install_window_commands returns.
  const auto action = [&router](const char* op, const std::function<void()>& f) {
    router.add(std::string("plugin:window|") + op, sync_handler([f](const Call&) {
                 f();
                 return Result<Json>(Json(nullptr));
               }));
  };
  const auto query = [&router](const char* op, const std::function<Json()>& f) {
    router.add(std::string("plugin:window|") + op,
               sync_handler([f](const Call&) { return Result<Json>(f()); }));
  };

  action("show", [&w] { w.show(); });
  action("hide", [&w] { w.hide(); });
  action("minimize", [&w] { w.minimize(); });
  action("toggle_maximize", [&w] { w.toggle_maximize(); });
  // Both names reach the same toggle, so either spelling from the page maximizes or restores.
  action("internal_toggle_maximize", [&w] { w.toggle_maximize(); });
  action("set_focus", [&w] { w.set_focus(); });
  // Without a force argument this defaults to false, and a force value that fails to read is
  // returned as the error. True destroys the window at once, while false only asks it to close.
  router.add("plugin:window|close", sync_handler([&w](const Call& c) {
               // The bridge closes with force once no listener of close-requested objected.
               auto force = optional_arg<bool>(c.args, "force", false);
               if (!force)
                 return Result<Json>(force.error());
               force.value() ? w.destroy() : w.request_close();
               return Result<Json>(Json(nullptr));
             }));
  // Dragging can fail on the window side, and that error goes back to the page instead of null.
  router.add("plugin:window|start_dragging", sync_handler([&w](const Call&) {
               auto started = w.start_dragging();
               if (!started)
                 return Result<Json>(started.error());
               return Result<Json>(Json(nullptr));
             }));

  query("is_visible", [&w] { return Json(w.is_visible()); });
  query("is_maximized", [&w] { return Json(w.is_maximized()); });
  query("is_minimized", [&w] { return Json(w.is_minimized()); });
  query("is_focused", [&w] { return Json(w.is_focused()); });
  query("is_fullscreen", [&w] { return Json(w.is_fullscreen()); });
  query("is_decorated", [&w] { return Json(w.is_decorated()); });
  query("is_resizable", [&w] { return Json(w.is_resizable()); });
  query("is_maximizable", [&w] { return Json(w.is_resizable()); });
  // These four answers are fixed values, not read from the window.
  query("is_minimizable", [] { return Json(true); });
  query("is_closable", [] { return Json(true); });
  query("is_enabled", [] { return Json(true); });
  query("is_always_on_top", [] { return Json(false); });
  query("title", [&w] { return Json(w.title()); });
  query("scale_factor", [&w] { return Json(w.scale_factor()); });
  // There is only one window here, reported under the label "main".
  query("get_all_windows", [] { return Json::array({"main"}); });
  // Sizes come back as {width, height} and the position as {x, y}, in whatever units NativeWindow
  // reports.
  query("inner_size", [&w] {
    const auto s = w.inner_size();
    return Json{{"width", s.width}, {"height", s.height}};
  });
  query("outer_size", [&w] {
    const auto s = w.outer_size();
    return Json{{"width", s.width}, {"height", s.height}};
  });
  query("outer_position", [&w] {
    const auto p = w.outer_position();
    return Json{{"x", p.x}, {"y", p.y}};
  });
}

}  // namespace quoril
