#include "api/router.hpp"

#include <algorithm>
#include <stdexcept>

namespace quoril {

void Router::add(std::string path, Access access, ApiHandler handler, Cost cost) {
  if (!routes_.emplace(path, Route{access, std::move(handler), cost}).second) {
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
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace quoril
