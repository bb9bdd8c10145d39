#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "gobject_ptr.h"
#include "result.h"

typedef struct _DbusmenuServer DbusmenuServer;
typedef struct _DbusmenuMenuitem DbusmenuMenuitem;

namespace quoril {

// The message a tray creation fails with when the desktop shows no tray icons at all; the
// interface then minimises instead of hiding the window where nobody could bring it back.
inline constexpr const char* kNoTrayHost = "no status notifier host on this desktop";

// One tray icon as a StatusNotifierItem on the session bus, with its menu exported through
// dbusmenu. Hosts call Activate on a primary click and show the menu on a secondary one; the
// menu never opens on the primary click.
class StatusNotifierItem {
 public:
  enum class Click { Left, Middle };

  StatusNotifierItem(std::string id, std::function<void(Click)> on_click);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Exports the item and registers it with the desktop's watcher; fails with kNoTrayHost when
  // no watcher or no host is there.
  Result<bool> start();

  void set_icon(const std::string& path);
  void set_tooltip(const std::string& text);
  void set_title(const std::string& text);
  void set_visible(bool visible);
  // The menu's root item (children are the entries); the item keeps a reference.
  void set_menu(DbusmenuMenuitem* root);

 private:
  static void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* params, GDBusMethodInvocation* call, gpointer self);
  static GVariant* on_property(GDBusConnection*, const char*, const char*, const char*,
                               const char* name, GError**, gpointer self);
  void signal(const char* name, GVariant* args = nullptr);
  GVariant* pixmaps() const;

  std::string id_;
  std::string bus_name_;
  std::string title_;
  std::string tooltip_;
  std::string icon_path_;
  bool visible_ = true;
  std::function<void(Click)> on_click_;
  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<DbusmenuServer> menu_server_;
  guint object_id_ = 0;
  guint name_id_ = 0;
};

}  // namespace quoril
