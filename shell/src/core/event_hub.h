#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "native.h"

namespace quoril {

// Event names the shell itself raises for the page.
inline constexpr std::string_view kCloseRequestedEvent = "close-requested";
inline constexpr std::string_view kResizedEvent = "resized";

// Tracks which events the current page listens to, so the shell knows whether a close
// request has someone to decide it. Cleared whenever a new page loads.
class EventHub {
 public:
  // Events before a sink is attached (no page yet) have nobody to reach.
  void attach(EventSink& sink) { sink_ = &sink; }

  int listen(const std::string& event);
  void unlisten(const std::string& event, int id);
  bool has_listeners(std::string_view event) const;
  void clear() { listeners_.clear(); }

  // Forwards only when the page listens: most window events have no audience.
  void emit(std::string_view event, const nlohmann::json& payload);

 private:
  EventSink* sink_ = nullptr;
  int next_id_ = 1;
  std::map<std::string, std::set<int>, std::less<>> listeners_;
};

}  // namespace quoril
