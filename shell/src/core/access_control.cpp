/*
 * Answers permission questions for a window from the parsed configuration. A command passes if it
 * is one of the application's own commands, for any window, or if some capability bound to the
 * window lists it; an opener URL passes only through a matching pattern in such a capability.
 */
#include "access_control.h"

#include <algorithm>

#include "url_pattern.h"

namespace quoril {
namespace {

// Exact label comparison: a capability applies only to windows it names.
bool binds(const Capability& c, std::string_view label) {
  return std::find(c.windows.begin(), c.windows.end(), label) != c.windows.end();
}

}  // namespace

bool AccessControl::allows(std::string_view window_label, std::string_view command) const {
  if (config_->own_commands.contains(command))
    return true;
  return std::any_of(
      config_->capabilities.begin(), config_->capabilities.end(),
      [&](const Capability& c) { return binds(c, window_label) && c.commands.contains(command); });
}

bool AccessControl::opener_allows(std::string_view window_label, std::string_view url) const {
  return std::any_of(config_->capabilities.begin(), config_->capabilities.end(),
                     [&](const Capability& c) {
                       return binds(c, window_label) && url_matches_any(c.opener_allow, url);
                     });
}

}  // namespace quoril
