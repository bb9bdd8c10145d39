#pragma once

#include <filesystem>

namespace quoril {

// The picture the demo group's image messages show, written once under `files_root`
// (served as /files/demo/release-board_1280x720.png) when it is missing.
void ensure_demo_picture(const std::filesystem::path& files_root);

}  // namespace quoril
