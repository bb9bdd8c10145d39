#pragma once

#include <filesystem>

#include "api/router.hpp"
#include "api/send_kinds.hpp"
#include "store/emoticons.hpp"

namespace quoril {

struct EmoticonServices {
  EmoticonStore& emoticons;
  std::filesystem::path media_dir;  // served as /files/media/
};

// /api/v1/emoticon/customize/*: each user's own emoticons; and the "emoticon" kind of
// message/send, which sends one of them as a picture.
void register_emoticon_api(Router& router, SendKinds& kinds, const EmoticonServices& services);

}  // namespace quoril
