#pragma once

#include <string_view>

#include "app_config.h"

namespace quoril {

// Decides what the page in a given window may call. Anything not granted is refused,
// including commands nobody has heard of.
class AccessControl {
 public:
  explicit AccessControl(const AppConfig& config) : config_(&config) {}

  bool allows(std::string_view window_label, std::string_view command) const;
  bool opener_allows(std::string_view window_label, std::string_view url) const;

 private:
  const AppConfig* config_;
};

}  // namespace quoril
