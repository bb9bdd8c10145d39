#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

#include "store/store.hpp"

namespace quoril {

// The demo group "消息类型一览": one message of every kind the message view draws (text with
// links, mentions and markup characters, code, picture, voice, file, location, card, forward,
// login notice, mixed, group notice, call line, a quoted reply, a revoked message, system lines
// and the group events), so a newcomer sees them all. Call once, after the demo users exist.
void seed_kinds_showcase(Store& store, const std::filesystem::path& uploads_dir,
                         const std::array<std::int64_t, 5>& users, std::int64_t now);

}  // namespace quoril
