/*
 * Maps a pointer position to the edge it would resize. North and south are tested first, so
 * corners win: with border 5 in an 800x600 window, (2, 2) is kNorthWest and any x ≥ 795 is east.
 */
#include "resize_edge.h"

namespace quoril {

std::optional<Edge> resize_edge(double x, double y, int width, int height, int border) {
  const bool west = x < border;
  const bool east = x >= width - border;
  const bool north = y < border;
  const bool south = y >= height - border;
  if (north) {
    return west ? Edge::kNorthWest : east ? Edge::kNorthEast : Edge::kNorth;
  }
  if (south) {
    return west ? Edge::kSouthWest : east ? Edge::kSouthEast : Edge::kSouth;
  }
  if (west) {
    return Edge::kWest;
  }
  if (east) {
    return Edge::kEast;
  }
  return std::nullopt;
}

}  // namespace quoril
