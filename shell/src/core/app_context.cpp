/*
 * Builds the start-up context in three checks: parse the configuration, require a window labelled
 * main, and validate the embedded assets. The first failure is returned as it is, and the later
 * checks do not run.
 */
#include "app_context.h"

namespace quoril {

Result<AppContext> build_app_context(std::string_view config_json, AssetTable assets) {
  auto config = parse_app_config(config_json);
  if (!config)
    return config.error();
  if (config.value().window("main") == nullptr) {
    return Error{"application configuration has no window labelled main"};
  }
  auto valid = assets.validate();
  if (!valid)
    return valid.error();
  return AppContext{std::move(config).value(), assets};
}

}  // namespace quoril
