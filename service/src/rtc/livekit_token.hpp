#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quoril {

// The media server a deployer runs for calls. The secret comes from a file or the environment,
// never the command line, and is never printed.
struct LiveKitSettings {
  std::string url;  // what clients connect to: ws(s)://host:port, or http(s)://
  std::string api_key;
  std::string api_secret;
};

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
