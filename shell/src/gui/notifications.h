#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "gobject_ptr.h"

namespace quoril {

// The app's own page may show notifications from its first load on; every other origin is
// refused. Call before the first page loads.
void allow_app_notifications(WebKitWebContext* context, const std::string& origin);

// Shows the page's notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). A click on one brings the window forward
// and is handed back to the page, which opens what it was about. Without a session bus the page
// simply gets no notifications.
class DesktopNotifications {
 public:
  DesktopNotifications(WebKitWebView* view, std::string origin, std::function<void()> present);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

 private:
  static gboolean on_show(WebKitWebView*, WebKitNotification* n, gpointer self);
  static gboolean on_permission(WebKitWebView* view, WebKitPermissionRequest* r, gpointer self);
  static void on_page_closed(WebKitNotification* n, gpointer self);
  static void on_shown(GObject* bus, GAsyncResult* result, gpointer pending);
  static void on_bus_signal(GDBusConnection*, const char*, const char*, const char*,
                            const char* signal, GVariant* params, gpointer self);

  void show(WebKitNotification* n);
  void clicked(std::uint32_t id);
  void closed_by_desktop(std::uint32_t id);
  // The desktop's id of a notification the page still holds; 0 when there is none.
  std::uint32_t desktop_id(WebKitNotification* n) const;
  void forget(std::uint32_t id);

  // Held, so that the handlers can be taken off even after GTK destroyed the window.
  GObjectPtr<WebKitWebView> view_;
  std::string origin_;
  std::function<void()> present_;
  GObjectPtr<GDBusConnection> bus_;
  // Cancelled on destruction, so that late replies of the service find nobody.
  GObjectPtr<GCancellable> cancellable_;
  guint action_subscription_ = 0;
  guint closed_subscription_ = 0;
  std::map<std::uint32_t, GObjectPtr<WebKitNotification>> shown_;
};

}  // namespace quoril
