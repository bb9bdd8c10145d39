/*
 * Turns a BusEvent into JSON text for the other instances and back, with the delivery carried by
 * name rather than by number. Decoding rejects anything that is not an object with a string
 * origin, delivery and event, an array of integer users, and a known delivery name. The payload is
 * optional and becomes null when it is absent.
 */
#include "realtime/fanout.hpp"

namespace quoril {
namespace {

// Indexed by the Delivery value, so its order must match the order of the enum's values.
constexpr const char* kDeliveryNames[] = {"publish", "signal", "disconnect"};

}  // namespace

std::string encode_bus_event(const BusEvent& event) {
  return nlohmann::json{{"origin", event.origin},
                        {"delivery", kDeliveryNames[static_cast<int>(event.delivery)]},
                        {"users", event.user_ids},
                        {"event", event.event},
                        {"payload", event.payload}}
      .dump();
}

std::optional<BusEvent> decode_bus_event(std::string_view text) {
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) {
    return std::nullopt;
  }
  auto origin = json.find("origin");
  auto delivery = json.find("delivery");
  auto users = json.find("users");
  auto event = json.find("event");
  if (origin == json.end() || !origin->is_string() || delivery == json.end() ||
      !delivery->is_string() || users == json.end() || !users->is_array() || event == json.end() ||
      !event->is_string()) {
    return std::nullopt;
  }
  BusEvent out;
  out.origin = origin->get<std::string>();
  // Counts up to the index of the matching name; a name not found leaves kind equal to the array
  // size, which is 3 here.
  std::size_t kind = 0;
  for (const char* name : kDeliveryNames) {
    if (*delivery == name) {
      break;
    }
    ++kind;
  }
  if (kind == std::size(kDeliveryNames)) {
    return std::nullopt;
  }
  out.delivery = static_cast<Delivery>(kind);
  for (const auto& id : *users) {
    if (!id.is_number_integer()) {
      return std::nullopt;
    }
    out.user_ids.push_back(id.get<std::int64_t>());
  }
  out.event = event->get<std::string>();
  out.payload = json.value("payload", nlohmann::json());
  return out;
}

}  // namespace quoril
