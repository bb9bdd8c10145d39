/*
 * Reports the size of a viewable X window found by WM_CLASS, walking the window tree depth first
 * from the default root of the display named in DISPLAY; the display is closed on return.
 */
#include "x_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace quoril::test {
namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// XGetClassHint returns 0 when the window has no class hint; otherwise both returned strings are
// freed with XFree.
bool has_class(Display* d, Window w, const std::string& wanted) {
  XClassHint hint{};
  if (XGetClassHint(d, w, &hint) == 0)
    return false;
  const bool match = hint.res_class != nullptr && wanted == hint.res_class;
  XFree(hint.res_name);
  XFree(hint.res_class);
  return match;
}

// Depth first: under a window manager the client window sits inside the manager's frame.
std::optional<XSize> find(Display* d, Window w, const std::string& wm_class) {
  XWindowAttributes attrs{};
  if (has_class(d, w, wm_class) && XGetWindowAttributes(d, w, &attrs) != 0 &&
      attrs.map_state == IsViewable)
    return XSize{attrs.width, attrs.height};
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n) == 0)
    return std::nullopt;
  // Frees the child list on every return, including an early one from a matching descendant; the
  // first viewable match in depth-first order wins.
  const std::unique_ptr<Window, int (*)(void*)> owned(children, XFree);
  for (unsigned int i = 0; i < n; ++i) {
    if (auto size = find(d, children[i], wm_class))
      return size;
  }
  return std::nullopt;
}

}  // namespace

std::optional<XSize> mapped_window_size(const std::string& wm_class) {
  const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display)
    return std::nullopt;
  return find(display.get(), DefaultRootWindow(display.get()), wm_class);
}

}  // namespace quoril::test
