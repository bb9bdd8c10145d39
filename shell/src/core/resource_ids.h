#pragma once

#include <functional>
#include <vector>

#include "command_router.h"

namespace quoril {

// Ids of the objects a page holds (images, menus, tray icons, update handles). They are unique
// across facilities, so the one `plugin:resources|close` command can release any of them.
class ResourceIds {
 public:
  int next() { return next_++; }
  // `release` is offered every closed id; ids it does not own it ignores.
  void on_close(std::function<void(int)> release) { releasers_.push_back(std::move(release)); }
  void install(CommandRouter& router);

 private:
  int next_ = 1;
  std::vector<std::function<void(int)>> releasers_;
};

}  // namespace quoril
