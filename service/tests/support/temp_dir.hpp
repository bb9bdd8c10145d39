#pragma once

#include <filesystem>
#include <string_view>

namespace quoril::test {

// A new empty directory NAME-XXXXXX in the system's temporary folder; throws when none can be
// made. The caller removes it.
std::filesystem::path make_temp_dir(std::string_view name);

}  // namespace quoril::test
