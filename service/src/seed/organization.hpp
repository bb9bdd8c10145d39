#pragma once

#include <array>
#include <cstdint>

#include "store/store.hpp"

namespace quoril {

// Builds the demo company once per data directory: nested departments with positions, every
// demo user placed in one, 赵磊 (13800000006) in the market department when he exists, and
// three dozen further staff (mobiles 137000000xx, the demo users' password) who are nobody's
// friends, so the directory is the way to reach them. Does nothing while a demo account is
// missing (an id of 0).
void seed_demo_organization(Store& store, const std::array<std::int64_t, 5>& users,
                            std::int64_t now);

}  // namespace quoril
