#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "command_router.h"
#include "event_hub.h"
#include "gobject_ptr.h"
#include "resource_ids.h"
#include "status_notifier.h"

namespace quoril {

// Event raised when the user picks an item of a menu the page built; payload {"id": item id}.
inline constexpr std::string_view kMenuItemClickEvent = "menu-item-click";
// Event raised on a primary (or middle) click on a tray icon; payload {"id", "button"}.
inline constexpr std::string_view kTrayClickEvent = "tray-click";

// Images, menus and tray icons the page creates, addressed by resource ids it holds and
// releases. A tray icon is a status-notifier item: a primary click on it reaches the page, the
// secondary button opens its menu.
class TrayFacility {
 public:
  TrayFacility(EventHub& events, ResourceIds& ids) : events_(&events), ids_(&ids) {}
  TrayFacility(const TrayFacility&) = delete;
  TrayFacility& operator=(const TrayFacility&) = delete;

  void install(CommandRouter& router);

 private:
  struct Image {
    std::string path;
    int width;
    int height;
  };
  struct Menu {
    GObjectPtr<DbusmenuMenuitem> root;
  };
  struct Tray {
    std::string id;
    std::unique_ptr<StatusNotifierItem> item;
  };
  using Resource = std::variant<Image, Menu, Tray>;

  Result<Json> image_from_path(const Json& args);
  Result<Json> image_size(const Json& args);
  Result<Json> menu_new(const Json& args);
  Result<Json> tray_new(const Json& args);
  Result<Json> tray_update(const char* op, const Json& args);

  template <typename T>
  T* find(const Json& args, const char* key);
  int add(Resource r);
  int tray_rid(std::string_view id) const;
  static void on_item(DbusmenuMenuitem* item, guint timestamp, gpointer self);

  EventHub* events_;
  ResourceIds* ids_;
  std::map<int, Resource> resources_;
};

}  // namespace quoril
