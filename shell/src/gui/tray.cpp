/*
 * Keeps the page's images, menus and tray icons in one map keyed by resource ids from the shared
 * ResourceIds, and registers the router commands that create, query, update and remove them. Each
 * command looks up its resource by id and type through find. Closing an id erases its entry, which
 * releases the menu's root item or destroys the status item. Menu picks and tray clicks reach the
 * page as events through EventHub.
 */
#include "tray.h"

#include <gtk/gtk.h>
#include <libdbusmenu-glib/menuitem.h>

namespace quoril {
namespace {

// Key under which each menu item keeps its own copy of the page's id string, which on_item reads
// back.
constexpr const char* kItemId = "quoril-item-id";

}  // namespace

template <typename T>
T* TrayFacility::find(const Json& args, const char* key) {
  // find returns null when the argument is missing or unreadable, when the id is unknown, or when
  // the resource has another type. For example, an image rid passed as a tray's "rid" gives null
  // rather than a wrong cast.
  auto rid = arg<int>(args, key);
  if (!rid)
    return nullptr;
  const auto it = resources_.find(rid.value());
  return it == resources_.end() ? nullptr : std::get_if<T>(&it->second);
}

int TrayFacility::add(Resource r) {
  // The rid comes from the shared counter, which is the same id that on_close later passes back.
  const int rid = ids_->next();
  resources_.emplace(rid, std::move(r));
  return rid;
}

// This is a linear scan over all resources, and 0 means that no tray carries the id.
int TrayFacility::tray_rid(std::string_view id) const {
  for (const auto& [rid, r] : resources_) {
    if (const auto* t = std::get_if<Tray>(&r); t != nullptr && t->id == id)
      return rid;
  }
  return 0;
}

void TrayFacility::install(CommandRouter& router) {
  const auto add = [&router, this](const char* name, Result<Json> (TrayFacility::*f)(const Json&)) {
    // Each handler calls the member function on this, so the facility must outlive the router's
    // handlers.
    router.add(name, sync_handler([this, f](const Call& c) { return (this->*f)(c.args); }));
  };
  add("plugin:image|from_path", &TrayFacility::image_from_path);
  add("plugin:image|size", &TrayFacility::image_size);
  add("plugin:menu|new", &TrayFacility::menu_new);
  add("plugin:tray|new", &TrayFacility::tray_new);
  ids_->on_close([this](int rid) { resources_.erase(rid); });
  // The captured op pointers refer to string literals, so they remain valid inside the stored
  // handlers.
  for (const char* op : {"set_icon", "set_menu", "set_tooltip", "set_title", "set_visible"}) {
    router.add(std::string("plugin:tray|") + op,
               sync_handler([this, op](const Call& c) { return tray_update(op, c.args); }));
  }
  router.add("plugin:tray|get_by_id", sync_handler([this](const Call& c) -> Result<Json> {
               auto id = string_arg(c.args, "id");
               if (!id)
                 return id.error();
               const int rid = tray_rid(id.value());
               return rid == 0 ? Json(nullptr) : Json(rid);
             }));
  router.add("plugin:tray|remove_by_id", sync_handler([this](const Call& c) -> Result<Json> {
               auto id = string_arg(c.args, "id");
               if (!id)
                 return id.error();
               // An unknown id is not an error, and null is returned either way.
               resources_.erase(tray_rid(id.value()));
               return Json(nullptr);
             }));
}

Result<Json> TrayFacility::image_from_path(const Json& args) {
  auto path = string_arg(args, "path");
  if (!path)
    return path.error();
  int width = 0, height = 0;
  // Only the image's header is read here. The size recorded now is what image_size reports later,
  // without reopening the file.
  if (gdk_pixbuf_get_file_info(path.value().c_str(), &width, &height) == nullptr) {
    return Error{"not a readable image: " + path.value()};
  }
  return Json(add(Image{path.value(), width, height}));
}

Result<Json> TrayFacility::image_size(const Json& args) {
  const Image* image = find<Image>(args, "rid");
  if (image == nullptr)
    return Error{"not an image resource"};
  return Json{{"width", image->width}, {"height", image->height}};
}

// Items: [{"id": string, "text": string, "enabled"?: bool}]. Picking one raises
// menu-item-click with its id; the page runs the action it keeps for that id.
Result<Json> TrayFacility::menu_new(const Json& args) {
  // A missing "items" key gives a menu with no entries.
  auto items = optional_arg<Json::array_t>(args, "items", {});
  if (!items)
    return items.error();
  GObjectPtr<DbusmenuMenuitem> root(dbusmenu_menuitem_new());
  for (const auto& it : items.value()) {
    auto id = string_arg(it, "id");
    auto text = string_arg(it, "text");
    auto enabled = optional_arg<bool>(it, "enabled", true);
    // A single malformed item aborts the whole menu, and the root built so far is released with
    // its GObjectPtr.
    if (!id || !text || !enabled)
      return Error{"menu items need string 'id' and 'text' and an optional boolean 'enabled'"};
    GObjectPtr<DbusmenuMenuitem> item(dbusmenu_menuitem_new());
    dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_LABEL, text.value().c_str());
    dbusmenu_menuitem_property_set_bool(item.get(), DBUSMENU_MENUITEM_PROP_ENABLED,
                                        enabled.value());
    // The id is copied with g_strdup and freed with g_free when the item goes away.
    g_object_set_data_full(G_OBJECT(item.get()), kItemId, g_strdup(id.value().c_str()), g_free);
    // this is the signal data, so the facility must outlive every menu it builds.
    g_signal_connect(item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_item),
                     this);
    dbusmenu_menuitem_child_append(root.get(), item.get());
  }
  return Json(add(Menu{std::move(root)}));
}

void TrayFacility::on_item(DbusmenuMenuitem* item, guint, gpointer self) {
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemId));
  static_cast<TrayFacility*>(self)->events_->emit(kMenuItemClickEvent, Json{{"id", id}});
}

// {"id"?, "icon"?: image rid, "menu"?: menu rid, "tooltip"?, "title"?}. A second tray with the
// same id replaces the first, so a reloaded page does not stack icons. The menu opens on the
// secondary button only; a primary click raises tray-click {id, button: "Left"}.
Result<Json> TrayFacility::tray_new(const Json& args) {
  auto given_id = optional_arg<std::string>(args, "id", "");
  if (!given_id)
    return given_id.error();
  // An empty id takes a number from the shared counter; if next() returns 7, the tray is "tray-7".
  const std::string id =
      given_id.value().empty() ? "tray-" + std::to_string(ids_->next()) : given_id.value();
  // A tray with the same id is erased first, which destroys its status item along with its bus
  // name and exported object.
  resources_.erase(tray_rid(id));
  EventHub* events = events_;
  // The callback captures the hub and the id by value, not this, and the event carries the tray's
  // string id.
  auto item = std::make_unique<StatusNotifierItem>(id, [events, id](StatusNotifierItem::Click c) {
    events->emit(
        kTrayClickEvent,
        Json{{"id", id}, {"button", c == StatusNotifierItem::Click::Left ? "Left" : "Middle"}});
  });
  const int rid = add(Tray{id, std::move(item)});
  // set_visible is left out, so a new item starts visible. Each op reads only its own key, and an
  // absent key leaves that setter uncalled.
  for (const char* op : {"set_icon", "set_menu", "set_tooltip", "set_title"}) {
    // Arguments that are not an object are replaced by a fresh object that holds only "rid".
    Json with_rid = args.is_object() ? args : Json::object();
    with_rid["rid"] = rid;
    auto applied = tray_update(op, with_rid);
    if (!applied) {
      resources_.erase(rid);
      return applied.error();
    }
  }
  // start runs after the setters, so the first property read by the host already sees the icon,
  // menu, tooltip and title.
  auto started = std::get<Tray>(resources_.at(rid)).item->start();
  if (!started) {
    resources_.erase(rid);
    return started.error();
  }
  return Json{{"rid", rid}, {"id", id}};
}

Result<Json> TrayFacility::tray_update(const char* op, const Json& args) {
  Tray* tray = find<Tray>(args, "rid");
  if (tray == nullptr)
    return Error{"not a tray resource"};
  StatusNotifierItem& item = *tray->item;
  const std::string_view name = op;
  if (name == "set_menu") {
    // An absent or null menu or icon is a successful no-op and keeps the current value.
    if (!args.contains("menu") || args["menu"].is_null())
      return Json(nullptr);
    Menu* menu = find<Menu>(args, "menu");
    if (menu == nullptr)
      return Error{"menu is not a menu resource"};
    item.set_menu(menu->root.get());
  } else if (name == "set_icon") {
    if (!args.contains("icon") || args["icon"].is_null())
      return Json(nullptr);
    const Image* image = find<Image>(args, "icon");
    if (image == nullptr)
      return Error{"icon is not an image resource"};
    item.set_icon(image->path);
  } else if (name == "set_visible") {
    // An absent "visible" key means true.
    auto visible = optional_arg<bool>(args, "visible", true);
    if (!visible)
      return visible.error();
    item.set_visible(visible.value());
  } else {
    const bool title = name == "set_title";
    const char* key = title ? "title" : "tooltip";
    // An absent title or tooltip key changes nothing, but a present value that is not a string is
    // an error.
    if (args.contains(key)) {
      auto text = arg<std::string>(args, key);
      if (!text)
        return text.error();
      title ? item.set_title(text.value()) : item.set_tooltip(text.value());
    }
  }
  return Json(nullptr);
}

}  // namespace quoril
