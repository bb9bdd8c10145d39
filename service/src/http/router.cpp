/*
 * Keeps two tables keyed by path: API routes, either plain or slow, and GET links. Registering a
 * path twice throws std::logic_error. The lookups return pointers to map entries, which stay valid
 * across later inserts because unordered_map does not move its elements.
 */
#include "http/router.hpp"

#include <algorithm>
#include <stdexcept>

namespace quoril {
namespace {

// A path registered twice is a wiring mistake: the service refuses to start rather than serve
// one of the two silently.
template <class Value>
void insert_once(std::unordered_map<std::string, Value>& map, std::string path, Value value) {
  if (!map.emplace(path, std::move(value)).second) {
    throw std::logic_error("route registered twice: " + path);
  }
}

template <class Value>
const Value* find_in(const std::unordered_map<std::string, Value>& map, std::string_view path) {
  // Builds a std::string because the maps have no transparent lookup for string_view.
  auto it = map.find(std::string(path));
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

void Router::add(std::string path, Access access, ApiHandler handler, Cost cost) {
  // A plain route is stored with empty slow and runner members, and a slow route with an empty
  // handler and Cost::Light.
  insert_once(routes_, std::move(path), Route{access, std::move(handler), cost, {}, {}});
}

void Router::add_slow(std::string path, Access access, SlowHandler handler, Runner runner) {
  insert_once(routes_, std::move(path),
              Route{access, {}, Cost::Light, std::move(handler), std::move(runner)});
}

void Router::add_link(std::string path, LinkHandler handler) {
  insert_once(links_, std::move(path), std::move(handler));
}

const Route* Router::find(std::string_view path) const {
  return find_in(routes_, path);
}

const LinkHandler* Router::find_link(std::string_view path) const {
  return find_in(links_, path);
}

// Lists only the API routes; links are left out.
std::vector<std::string> Router::paths() const {
  std::vector<std::string> all;
  for (const auto& [path, route] : routes_) {
    all.push_back(path);
  }
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace quoril
