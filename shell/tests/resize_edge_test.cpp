/*
 * Checks resize_edge on an 800x600 frameless window: points near a corner or side map to that
 * Edge, interior points to nullopt.
 */
#include "resize_edge.h"

#include <gtest/gtest.h>

namespace quoril {
namespace {

TEST(ResizeEdge, BorderZonesOfAFramelessWindow) {
  const struct {
    double x, y;
    std::optional<Edge> edge;
  } cases[] = {
      {0, 0, Edge::kNorthWest}, {400, 2, Edge::kNorth},       {799, 0, Edge::kNorthEast},
      {1, 300, Edge::kWest},    {796, 300, Edge::kEast},      {0, 599, Edge::kSouthWest},
      {400, 597, Edge::kSouth}, {799, 599, Edge::kSouthEast}, {5, 5, std::nullopt},
      {400, 300, std::nullopt}, {794.9, 594.9, std::nullopt},
  };
  for (const auto& c : cases) {
    // Since (796,300) is East but (794.9,594.9) is nothing, the far-side band is between 4 and 5.1
    // pixels deep.
    EXPECT_EQ(resize_edge(c.x, c.y, 800, 600), c.edge) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace quoril
