#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

#include "store/store.hpp"

namespace quoril {

// The demo group "发布筹备组": all five demo users preparing a release over the last two days,
// with requests, deadlines, dates, mentions and open questions for the conversation insight,
// and a few files and a picture for the history dialog's tabs. Call once, after the demo users
// exist.
void seed_release_prep(Store& store, const std::filesystem::path& uploads_dir,
                       const std::array<std::int64_t, 5>& users, std::int64_t now);

}  // namespace quoril
