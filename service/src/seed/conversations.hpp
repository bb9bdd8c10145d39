#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

#include "store/store.hpp"

namespace quoril {

// Gives the five demo users a living message list: private conversations between all of
// them, two groups (one with a few hundred messages of history), a group notice, small unread
// counts, and for the first user one pinned and one muted conversation. The files of its file
// messages go to `uploads_dir`. Call once.
void seed_demo_conversations(Store& store, const std::filesystem::path& uploads_dir,
                             const std::array<std::int64_t, 5>& users, std::int64_t now);

}  // namespace quoril
