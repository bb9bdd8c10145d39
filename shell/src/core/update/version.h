#pragma once

#include <optional>
#include <string_view>

namespace quoril {

// Orders release versions "MAJOR.MINOR.PATCH[-pre.release][+build]", with or without a
// leading "v". Returns nothing when either text is not such a version.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

// True only when `candidate` is a valid version strictly newer than `current`.
bool is_newer_version(std::string_view candidate, std::string_view current);

}  // namespace quoril
