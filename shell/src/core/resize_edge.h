#pragma once

#include <optional>

namespace quoril {

enum class Edge { kNorthWest, kNorth, kNorthEast, kWest, kEast, kSouthWest, kSouth, kSouthEast };

// Pixels along the border of a frameless window that resize it instead of reaching the page.
// The page's own cursor hint uses the same width.
inline constexpr int kResizeBorder = 5;

// The window edge a pointer at (x, y) inside a width x height window grabs, if any.
std::optional<Edge> resize_edge(double x, double y, int width, int height,
                                int border = kResizeBorder);

}  // namespace quoril
