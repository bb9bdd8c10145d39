/*
 * Builds an access token for the media server from the API key and secret and one room grant,
 * signed as an HS256 JWT.
 */
#include "rtc/livekit_token.hpp"

#include "security/jwt.hpp"

namespace quoril {

std::string livekit_access_token(const std::string& api_key, const std::string& api_secret,
                                 const RoomGrant& grant, std::int64_t now,
                                 std::chrono::seconds ttl) {
  // Valid from now to now plus ttl: now 1000 with a 3600 s ttl gives nbf 1000 and exp 4600. The
  // video grant names only grant.room.
  const nlohmann::json claims{{"iss", api_key},
                              {"sub", grant.identity},
                              {"name", grant.name},
                              {"nbf", now},
                              {"exp", now + ttl.count()},
                              {"video",
                               {{"room", grant.room},
                                {"roomJoin", true},
                                {"canPublish", true},
                                {"canSubscribe", true},
                                {"canPublishData", true}}}};
  return hs256_jwt(claims, api_secret);
}

}  // namespace quoril
