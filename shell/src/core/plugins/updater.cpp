#include "plugins.h"

namespace quoril {

Plugin updater_plugin() {
  return Plugin{"updater", "", [](CommandRouter& router, const AppConfig& app) {
                  const UpdaterConfig config = app.updater;
                  // Installing signed builds is not part of this release; the dialog reports
                  // this message through its usual failure toast.
                  for (const char* op : {"check", "download", "download_and_install", "install"}) {
                    router.add(
                        std::string("plugin:updater|") + op, sync_handler([config](const Call&) {
                          const std::string where =
                              config.endpoints.empty() ? "" : " (" + config.endpoints[0] + ")";
                          return Result<Json>(Error{"updater not available in this build" + where});
                        }));
                  }
                }};
}

}  // namespace quoril
