#pragma once

namespace quoril {

// What the machine offers for drawing, as far as it can be told without loading a GL driver
// (which alone costs tens of megabytes in every process that does it).
struct GraphicsEnvironment {
  // WEBKIT_DISABLE_COMPOSITING_MODE or WEBKIT_FORCE_COMPOSITING_MODE: the user has chosen.
  bool user_chose_compositing = false;
  // LIBGL_ALWAYS_SOFTWARE, or GALLIUM_DRIVER naming a software rasteriser.
  bool software_gl_requested = false;
  // A GPU render node (/dev/dri/renderD*) exists.
  bool has_render_node = false;
  // The display is an X server without direct rendering (no DRI2/DRI3, no NVIDIA GLX: Xvfb,
  // VNC and most remote desktops), so GL on it runs in software whatever GPU the machine has.
  bool x11_without_direct_rendering = false;
};

// True when the web view should paint without GPU compositing: compositing through a software
// GL rasteriser is slower to first paint and holds more memory than plain software painting.
bool paint_in_software(const GraphicsEnvironment& env);

// Whether a GALLIUM_DRIVER / LIBGL_ALWAYS_SOFTWARE value asks for software GL.
bool names_software_gl(const char* gallium_driver, const char* libgl_always_software);

}  // namespace quoril
