#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

#include "store/store.hpp"

namespace quoril {

// Each demo user's notes library: categories, tags, notes with code blocks and tables, one
// with a real attachment stored under `annex_dir`.
void seed_demo_notes(Store& store, const std::filesystem::path& annex_dir,
                     const std::array<std::int64_t, 5>& users, std::int64_t now);

}  // namespace quoril
