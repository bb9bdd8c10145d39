#pragma once

#include <string>

#include "api/upload_api.hpp"
#include "http/router.hpp"
#include "store/emoticons.hpp"
#include "talk/send_kinds.hpp"

namespace quoril {

struct EmoticonServices {
  EmoticonStore& emoticons;
  MediaStorage media;  // uploaded emoticons count to their owner's quota
  // The address stored paths are shown under; known once the service has bound its socket,
  // before it takes requests.
  const std::string& public_url;
};

// /api/v1/emoticon/customize/*: each user's own emoticons; and the "emoticon" kind of
// message/send, which sends one of them as a picture.
void register_emoticon_api(Router& router, SendKinds& kinds, const EmoticonServices& services);

}  // namespace quoril
