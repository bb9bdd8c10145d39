/*
 * Keeps one route per path in a hash map: registration throws on a path already taken, lookup
 * matches the exact path only, and the listing comes back sorted.
 */
#include "api/router.hpp"

#include <algorithm>
#include <stdexcept>

namespace quoril {

void Router::add(std::string path, Access access, ApiHandler handler, Cost cost) {
  insert(std::move(path), Route{access, std::move(handler), cost, {}, {}});
}

void Router::add_slow(std::string path, Access access, SlowHandler handler, Runner runner) {
  insert(std::move(path), Route{access, {}, Cost::Light, std::move(handler), std::move(runner)});
}

void Router::insert(std::string path, Route route) {
  // emplace leaves the existing route in place and reports false, so a second registration of a
  // path fails loudly instead of silently keeping the first handler.
  if (!routes_.emplace(path, std::move(route)).second) {
    throw std::logic_error("route registered twice: " + path);
  }
}

const Route* Router::find(std::string_view path) const {
  auto it = routes_.find(std::string(path));
  return it == routes_.end() ? nullptr : &it->second;
}

std::vector<std::string> Router::paths() const {
  std::vector<std::string> all;
  for (const auto& [path, route] : routes_) {
    all.push_back(path);
  }
  // The hash map has no order of its own; sorting gives callers the same listing every time.
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace quoril
