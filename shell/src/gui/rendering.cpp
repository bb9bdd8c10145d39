#include "rendering.h"

#include <EGL/egl.h>
#include <X11/Xlib.h>
#include <glib.h>

#include <filesystem>
#include <system_error>

#include "render_policy.h"

namespace quoril {
namespace {

bool has_render_node() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD"))
      return true;
  }
  return false;
}

// Asks the X server named by DISPLAY directly: GTK is not up yet, and opening its display
// would already load a GL driver (see below).
bool without_direct_rendering(Display* x) {
  int opcode = 0, event = 0, error = 0;
  // NVIDIA's own X driver renders directly without offering DRI.
  for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
    if (XQueryExtension(x, name, &opcode, &event, &error))
      return false;
  }
  return true;
}

// Painting in software, this process composes no GL: WebKit only probes EGL here, and the probe
// loads Mesa's driver with LLVM, about 13 MB more for the application as a whole. libglvnd reads
// its list of EGL vendors once, on the first EGL call, so making that call while the list names
// none leaves this process without EGL; WebKit then carries on without it. The variable is gone
// again before any web process starts, so those still get the system's vendors (they need one).
// A user who picked vendors themselves keeps their choice.
void keep_this_process_off_egl() {
  if (g_getenv("__EGL_VENDOR_LIBRARY_FILENAMES") != nullptr ||
      g_getenv("__EGL_VENDOR_LIBRARY_DIRS") != nullptr)
    return;
  g_setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/quoril-no-egl-vendor.json", TRUE);
  (void)eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  g_unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
}

}  // namespace

void CloseXDisplay::operator()(_XDisplay* display) const {
  XCloseDisplay(display);
}

RenderingChoice prepare_rendering() {
  RenderingChoice choice;
  choice.x_probe.reset(XOpenDisplay(nullptr));
  GraphicsEnvironment env;
  env.user_chose_compositing = g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE") != nullptr ||
                               g_getenv("WEBKIT_FORCE_COMPOSITING_MODE") != nullptr;
  env.software_gl_requested =
      names_software_gl(g_getenv("GALLIUM_DRIVER"), g_getenv("LIBGL_ALWAYS_SOFTWARE"));
  env.has_render_node = has_render_node();
  env.x11_without_direct_rendering =
      choice.x_probe && without_direct_rendering(choice.x_probe.get());
  const bool software = paint_in_software(env);
  if (software) {
    // Without compositing there are no GPU buffers to hand between processes; WebKit's
    // shared-buffer renderer would only add its set-up to the UI process.
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    // GDK on X11 sets up GLX when it opens the display, loading the same driver as EGL; the
    // window never draws with GL, so it need not.
    g_setenv("GDK_GL", "disable", FALSE);
    keep_this_process_off_egl();
  }
  choice.software = software;
  return choice;
}

}  // namespace quoril
