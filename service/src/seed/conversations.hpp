#pragma once

#include <array>
#include <cstdint>

#include "store/store.hpp"

namespace quoril {

// Gives the five demo users a living message list: private conversations between all of
// them, two groups (one with a few hundred messages of history), a group notice, small unread
// counts, and for the first user one pinned and one muted conversation. Call once.
void seed_demo_conversations(Store& store, const std::array<std::int64_t, 5>& users,
                             std::int64_t now);

}  // namespace quoril
