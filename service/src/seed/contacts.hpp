#pragma once

#include <array>
#include <cstdint>

#include "store/store.hpp"

namespace quoril {

// Gives the demo contact book something in every list: friend groups with friends filed in
// them, an applicant (赵磊, 13800000006, with the demo users' password) waiting for 李明's
// answer, and his application to the public group "周末羽毛球" waiting for its managers.
// Runs once per data directory, after the demo conversations (their groups); does nothing
// while a demo account is missing (an id of 0).
void seed_demo_contacts(Store& store, const std::array<std::int64_t, 5>& users, std::int64_t now);

}  // namespace quoril
