/*
 * Decides whether the web view paints in software, from graphics facts gathered elsewhere, and
 * judges the software-GL environment values.
 */
#include "render_policy.h"

#include <string_view>

namespace quoril {

bool paint_in_software(const GraphicsEnvironment& env) {
  if (env.user_chose_compositing)
    return false;  // WebKit reads those variables itself
  return env.software_gl_requested || !env.has_render_node || env.x11_without_direct_rendering;
}

bool names_software_gl(const char* gallium_driver, const char* libgl_always_software) {
  const std::string_view driver = gallium_driver != nullptr ? gallium_driver : "";
  const std::string_view always = libgl_always_software != nullptr ? libgl_always_software : "";
  // Any non-empty value other than "0" or "false" forces software, so "1" or "yes" does and "0"
  // does not. A null pointer counts as unset.
  const bool forced = !always.empty() && always != "0" && always != "false";
  return forced || driver == "llvmpipe" || driver == "softpipe" || driver == "swrast";
}

}  // namespace quoril
