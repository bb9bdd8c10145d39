/*
 * Listener ids come from one counter shared by all events. An event's entry is removed once its
 * last id goes, so has_listeners is a plain key lookup, and emit uses it to skip events that no
 * page listens for.
 */
#include "event_hub.h"

namespace quoril {

int EventHub::listen(const std::string& event) {
  const int id = next_id_++;
  listeners_[event].insert(id);
  return id;
}

void EventHub::unlisten(const std::string& event, int id) {
  const auto it = listeners_.find(event);
  if (it == listeners_.end())
    return;
  it->second.erase(id);
  if (it->second.empty())
    listeners_.erase(it);
}

bool EventHub::has_listeners(std::string_view event) const {
  return listeners_.find(event) != listeners_.end();
}

void EventHub::emit(std::string_view event, const nlohmann::json& payload) {
  if (sink_ != nullptr && has_listeners(event))
    sink_->emit(event, payload);
}

}  // namespace quoril
