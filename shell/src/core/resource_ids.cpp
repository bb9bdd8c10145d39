/*
 * Installs the close command, which offers the page's id to every registered releaser. A missing
 * or unreadable rid returns the argument error instead.
 */
#include "resource_ids.h"

namespace quoril {

void ResourceIds::install(CommandRouter& router) {
  router.add("plugin:resources|close", sync_handler([this](const Call& c) -> Result<Json> {
               auto rid = arg<int>(c.args, "rid");
               if (!rid)
                 return rid.error();
               for (const auto& release : releasers_)
                 release(rid.value());
               return Json(nullptr);
             }));
}

}  // namespace quoril
