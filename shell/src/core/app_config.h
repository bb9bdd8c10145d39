#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace quoril {

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;
};

// One grant: the windows it binds to, the commands it allows ("plugin:<facility>|<op>")
// and the URL patterns the opener may launch for those windows.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  std::set<std::string, std::less<>> commands;
  std::vector<std::string> opener_allow;
};

struct AppConfig {
  std::string product_name;
  std::string main_binary_name;
  std::string version;
  std::string description;
  std::string identifier;
  std::string dev_url;
  std::vector<WindowConfig> windows;
  UpdaterConfig updater;
  std::set<std::string, std::less<>> own_commands;
  std::vector<Capability> capabilities;

  const WindowConfig* window(std::string_view label) const;
};

Result<AppConfig> parse_app_config(std::string_view json_text);

// The configuration compiled into this executable.
std::string_view embedded_app_config();

}  // namespace quoril
