#include "tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

namespace quoril {
namespace {

constexpr const char* kItemId = "quoril-item-id";

// The path of the image named by the optional "icon" argument; empty when there is none.
Result<std::string> icon_path(const std::map<int, std::string>& images, const Json& args) {
  auto rid = optional_arg<int>(args, "icon", 0);
  if (!rid)
    return rid.error();
  if (rid.value() == 0)
    return std::string();
  const auto it = images.find(rid.value());
  if (it == images.end())
    return Error{"icon is not an image resource"};
  return it->second;
}

}  // namespace

template <typename T>
T* TrayFacility::find(const Json& args, const char* key) {
  auto rid = arg<int>(args, key);
  if (!rid)
    return nullptr;
  const auto it = resources_.find(rid.value());
  return it == resources_.end() ? nullptr : std::get_if<T>(&it->second);
}

int TrayFacility::add(Resource r) {
  const int rid = ids_->next();
  resources_.emplace(rid, std::move(r));
  return rid;
}

int TrayFacility::tray_rid(std::string_view id) const {
  for (const auto& [rid, r] : resources_) {
    if (const auto* t = std::get_if<Tray>(&r); t != nullptr && t->id == id)
      return rid;
  }
  return 0;
}

void TrayFacility::install(CommandRouter& router) {
  const auto add = [&router, this](const char* name, Result<Json> (TrayFacility::*f)(const Json&)) {
    router.add(name, sync_handler([this, f](const Call& c) { return (this->*f)(c.args); }));
  };
  add("plugin:image|from_path", &TrayFacility::image_from_path);
  add("plugin:image|size", &TrayFacility::image_size);
  add("plugin:menu|new", &TrayFacility::menu_new);
  add("plugin:tray|new", &TrayFacility::tray_new);
  ids_->on_close([this](int rid) { resources_.erase(rid); });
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
               resources_.erase(tray_rid(id.value()));
               return Json(nullptr);
             }));
}

Result<Json> TrayFacility::image_from_path(const Json& args) {
  auto path = string_arg(args, "path");
  if (!path)
    return path.error();
  int width = 0, height = 0;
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
  auto items = optional_arg<Json::array_t>(args, "items", {});
  if (!items)
    return items.error();
  GObjectPtr<GtkMenu> menu(GTK_MENU(g_object_ref_sink(gtk_menu_new())));
  for (const auto& it : items.value()) {
    auto id = string_arg(it, "id");
    auto text = string_arg(it, "text");
    auto enabled = optional_arg<bool>(it, "enabled", true);
    if (!id || !text || !enabled)
      return Error{"menu items need string 'id' and 'text' and an optional boolean 'enabled'"};
    GtkWidget* item = gtk_menu_item_new_with_label(text.value().c_str());
    gtk_widget_set_sensitive(item, enabled.value());
    g_object_set_data_full(G_OBJECT(item), kItemId, g_strdup(id.value().c_str()), g_free);
    g_signal_connect(item, "activate", G_CALLBACK(on_item), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu.get()), item);
  }
  gtk_widget_show_all(GTK_WIDGET(menu.get()));
  return Json(add(Menu{std::move(menu)}));
}

void TrayFacility::on_item(GtkWidget* item, gpointer self) {
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemId));
  static_cast<TrayFacility*>(self)->events_->emit(kMenuItemClickEvent, Json{{"id", id}});
}

// {"id"?, "icon"?: image rid, "menu"?: menu rid, "tooltip"?, "title"?}. A second tray with the
// same id replaces the first, so a reloaded page does not stack icons.
Result<Json> TrayFacility::tray_new(const Json& args) {
  auto given_id = optional_arg<std::string>(args, "id", "");
  if (!given_id)
    return given_id.error();
  const std::string id =
      given_id.value().empty() ? "tray-" + std::to_string(ids_->next()) : given_id.value();
  std::map<int, std::string> images;
  for (const auto& [rid, r] : resources_) {
    if (const auto* i = std::get_if<Image>(&r))
      images.emplace(rid, i->path);
  }
  auto icon = icon_path(images, args);
  if (!icon)
    return icon.error();
  resources_.erase(tray_rid(id));
  GObjectPtr<AppIndicator> indicator(app_indicator_new(
      id.c_str(), icon.value().empty() ? "application-x-executable" : icon.value().c_str(),
      APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
  const int rid = add(Tray{id, std::move(indicator)});
  for (const char* op : {"set_menu", "set_tooltip", "set_title"}) {
    Json with_rid = args.is_object() ? args : Json::object();
    with_rid["rid"] = rid;
    auto applied = tray_update(op, with_rid);
    if (!applied) {
      resources_.erase(rid);
      return applied.error();
    }
  }
  Tray* tray = &std::get<Tray>(resources_.at(rid));
  if (!app_indicator_get_menu(tray->indicator.get())) {
    // The status-notifier host shows nothing for an indicator without a menu.
    tray_update(
        "set_menu",
        {{"rid", rid},
         {"menu", add(Menu{GObjectPtr<GtkMenu>(GTK_MENU(g_object_ref_sink(gtk_menu_new())))})}});
  }
  app_indicator_set_status(tray->indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
  return Json{{"rid", rid}, {"id", id}};
}

Result<Json> TrayFacility::tray_update(const char* op, const Json& args) {
  Tray* tray = find<Tray>(args, "rid");
  if (tray == nullptr)
    return Error{"not a tray resource"};
  AppIndicator* ind = tray->indicator.get();
  const std::string_view name = op;
  if (name == "set_menu") {
    if (!args.contains("menu") || args["menu"].is_null())
      return Json(nullptr);
    Menu* menu = find<Menu>(args, "menu");
    if (menu == nullptr)
      return Error{"menu is not a menu resource"};
    app_indicator_set_menu(ind, menu->widget.get());
  } else if (name == "set_icon") {
    const Image* image = find<Image>(args, "icon");
    if (image == nullptr)
      return Error{"icon is not an image resource"};
    app_indicator_set_icon_full(ind, image->path.c_str(), tray->id.c_str());
  } else if (name == "set_visible") {
    auto visible = optional_arg<bool>(args, "visible", true);
    if (!visible)
      return visible.error();
    app_indicator_set_status(
        ind, visible.value() ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
  } else {
    // Status-notifier hosts show the title as the hover text; there is no separate tooltip.
    const char* key = name == "set_title" ? "title" : "tooltip";
    if (args.contains(key)) {
      auto text = arg<std::string>(args, key);
      if (!text)
        return text.error();
      app_indicator_set_title(ind, text.value().c_str());
    }
  }
  return Json(nullptr);
}

}  // namespace quoril
