#include "rendering.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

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

bool x11_without_direct_rendering() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
    return false;
  Display* x = gdk_x11_display_get_xdisplay(display);
  int opcode = 0, event = 0, error = 0;
  // NVIDIA's own X driver renders directly without offering DRI.
  for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
    if (XQueryExtension(x, name, &opcode, &event, &error))
      return false;
  }
  return true;
}

}  // namespace

bool prepare_rendering() {
  GraphicsEnvironment env;
  env.user_chose_compositing = g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE") != nullptr ||
                               g_getenv("WEBKIT_FORCE_COMPOSITING_MODE") != nullptr;
  env.software_gl_requested =
      names_software_gl(g_getenv("GALLIUM_DRIVER"), g_getenv("LIBGL_ALWAYS_SOFTWARE"));
  env.has_render_node = has_render_node();
  env.x11_without_direct_rendering = x11_without_direct_rendering();
  const bool software = paint_in_software(env);
  if (software) {
    // Without compositing there are no GPU buffers to hand between processes; WebKit's
    // shared-buffer renderer would only add its set-up to the UI process.
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  }
  return software;
}

}  // namespace quoril
