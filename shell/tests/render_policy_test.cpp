/*
 * Table-tests paint_in_software over combinations of GraphicsEnvironment flags, and checks
 * names_software_gl against pairs of renderer and switch strings.
 */
#include "render_policy.h"

#include <gtest/gtest.h>

namespace quoril {
namespace {

// Software painting follows from a missing render node, a software GL request or X11 without
// direct rendering, but user_chose_compositing overrides a missing render node.
TEST(RenderPolicy, SoftwarePaintingWithoutARealGpu) {
  const struct {
    GraphicsEnvironment env;
    bool software;
  } cases[] = {
      {{.has_render_node = true}, false},
      {{.has_render_node = false}, true},
      {{.software_gl_requested = true, .has_render_node = true}, true},
      {{.has_render_node = true, .x11_without_direct_rendering = true}, true},
      {{.user_chose_compositing = true, .has_render_node = false}, false},
  };
  for (const auto& c : cases) {
    // Streams all four flags so a failing row can be identified.
    EXPECT_EQ(paint_in_software(c.env), c.software)
        << c.env.user_chose_compositing << c.env.software_gl_requested << c.env.has_render_node
        << c.env.x11_without_direct_rendering;
  }
}

TEST(RenderPolicy, RecognisesRequestsForSoftwareGl) {
  // Either argument alone suffices: "1" or "true" in the second, or llvmpipe or softpipe in the
  // first; "0", "false" and hardware driver names do not.
  EXPECT_TRUE(names_software_gl(nullptr, "1"));
  EXPECT_TRUE(names_software_gl(nullptr, "true"));
  EXPECT_TRUE(names_software_gl("llvmpipe", nullptr));
  EXPECT_TRUE(names_software_gl("softpipe", ""));
  EXPECT_FALSE(names_software_gl(nullptr, nullptr));
  EXPECT_FALSE(names_software_gl("iris", "0"));
  EXPECT_FALSE(names_software_gl("radeonsi", "false"));
}

}  // namespace
}  // namespace quoril
