#pragma once

#include <memory>

struct _XDisplay;  // Xlib's Display, kept out of this header with Xlib's macros

namespace quoril {

struct CloseXDisplay {
  void operator()(_XDisplay* display) const;
};

// How the web view paints on this machine and display.
struct RenderingChoice {
  // Software painting, which the window then asks of its web view.
  bool software = false;
  // The connection that looked at the X server, kept until GTK has opened its own: an X server
  // with no other client (Xvfb) resets when its last one leaves, and GTK could find it mid-reset.
  std::unique_ptr<_XDisplay, CloseXDisplay> x_probe;
};

// Makes the choice; call before GTK is initialised (GTK's display set-up already depends on it)
// and before WebKit starts any process.
RenderingChoice prepare_rendering();

}  // namespace quoril
