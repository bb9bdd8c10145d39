#include "settings_file.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace quoril {
namespace {

std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return std::move(ss).str();
}

}  // namespace

std::optional<std::string> read_settings_override(const char* env_path,
                                                  const std::string& config_dir) {
  if (env_path != nullptr && *env_path != '\0') {
    if (auto text = read_text(env_path))
      return text;
    // A named file that cannot be read is a deployment mistake worth seeing, not a reason to
    // show a blank window.
    std::cerr << "QuorilIM: cannot read settings file " << env_path << ", ignoring it\n";
  }
  const auto user_file = user_settings_path(config_dir);
  std::error_code ec;
  if (std::filesystem::is_regular_file(user_file, ec))
    return read_text(user_file);
  return std::nullopt;
}

std::filesystem::path user_settings_path(const std::string& config_dir) {
  return std::filesystem::path(config_dir) / "QuorilIM" / "settings.js";
}

}  // namespace quoril
