#pragma once

#include <optional>
#include <string>

namespace quoril::test {

struct XSize {
  int width = 0;
  int height = 0;
};

// The size of the mapped X window of this class, as the X server sees it: the client area with
// everything GTK draws around it (frame, resize borders, a title bar). Empty while there is none.
std::optional<XSize> mapped_window_size(const std::string& wm_class);

}  // namespace quoril::test
