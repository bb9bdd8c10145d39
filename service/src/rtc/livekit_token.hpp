#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quoril {

// What one participant may do in one room of the media server.
struct RoomGrant {
  std::string room;
  std::string identity;  // unique in the room: the user id
  std::string name;      // shown to the other participants
};

// An access token in the media server's documented form: a JWT signed with HMAC-SHA256 under
// the API secret, issued by the API key, with a room-join grant that lets the participant
// publish and subscribe in that one room. `now` is Unix seconds.
std::string livekit_access_token(const std::string& api_key, const std::string& api_secret,
                                 const RoomGrant& grant, std::int64_t now,
                                 std::chrono::seconds ttl);

}  // namespace quoril
