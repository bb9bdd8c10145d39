#pragma once

#include "access_control.h"
#include "app_config.h"
#include "asset_table.h"
#include "result.h"

namespace quoril {

// Everything the application needs before it opens a window, built once at start-up.
struct AppContext {
  AppConfig config;
  AssetTable assets;

  AccessControl access() const { return AccessControl(config); }
};

Result<AppContext> build_app_context(std::string_view config_json, AssetTable assets);

// The interface files compiled into the executable.
AssetTable embedded_assets();

}  // namespace quoril
