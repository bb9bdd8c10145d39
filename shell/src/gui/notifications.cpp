/*
 * Passes the page's notifications to the freedesktop notification service on the session bus and
 * keeps both sides in step. show sends Notify asynchronously; on_shown stores the returned desktop
 * id in shown_ with a reference on the WebKit notification and watches for the page closing it.
 * Bus signals lead back through that id: a click on the default action brings the window forward
 * and forwards the click, and a close from the desktop closes the page's copy. A close from the
 * page asks the service to close its own. The destructor cancels pending calls and takes handlers
 * off, so late callbacks do not reach a destroyed object.
 */
#include "notifications.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "url_pattern.h"

namespace quoril {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kAppName = "Quoril IM";
// The action a desktop invokes when the notification itself is clicked.
constexpr const char* kDefaultAction = "default";

// WebKit calls this to seed notification permissions: the app origin is allowed and the denied
// list is null. The local list and origin are released right after the call.
void on_initialize_permissions(WebKitWebContext* context, gpointer origin) {
  WebKitSecurityOrigin* own = webkit_security_origin_new_for_uri(static_cast<const char*>(origin));
  GList* allowed = g_list_prepend(nullptr, own);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free(allowed);
  webkit_security_origin_unref(own);
}

// A Notify call on its way: the notification stays alive until the service answers.
struct PendingShow {
  DesktopNotifications* owner;
  GObjectPtr<WebKitNotification> notification;
};

}  // namespace

void allow_app_notifications(WebKitWebContext* context, const std::string& origin) {
  // The origin is duplicated for the handler and freed by the destroy notifier.
  g_signal_connect_data(
      context, "initialize-notification-permissions", G_CALLBACK(on_initialize_permissions),
      g_strdup(origin.c_str()), [](gpointer data, GClosure*) { g_free(data); }, GConnectFlags{});
}

DesktopNotifications::DesktopNotifications(WebKitWebView* view, std::string origin,
                                           std::function<void()> present)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      origin_(std::move(origin)),
      present_(std::move(present)),
      cancellable_(g_cancellable_new()) {
  // The permission handler is connected before the bus check, so requests are still answered when
  // there is no bus.
  g_signal_connect(view_.get(), "permission-request", G_CALLBACK(on_permission), this);
  GError* raw = nullptr;
  bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  if (!bus_) {
    GErrorPtr err(raw);
    std::fprintf(stderr, "QuorilIM: no desktop notifications: %s\n",
                 err ? err->message : "no session bus");
    return;
  }
  // Both subscriptions feed on_bus_signal, which tells them apart by signal name. The sender is
  // not filtered, so ids of other applications' notifications also arrive and are ignored by the
  // lookups in shown_.
  action_subscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), nullptr, kService, "ActionInvoked", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      on_bus_signal, this, nullptr);
  closed_subscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), nullptr, kService, "NotificationClosed", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      on_bus_signal, this, nullptr);
  // Connected only once a bus exists, so this object never tries to show anything without one.
  g_signal_connect(view_.get(), "show-notification", G_CALLBACK(on_show), this);
}

DesktopNotifications::~DesktopNotifications() {
  // Cancelling first makes pending Notify replies arrive as cancelled, and on_shown then returns
  // without touching this object.
  g_cancellable_cancel(cancellable_.get());
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  // Every held notification still has its "closed" handler pointing at this object; shown_ itself
  // is released with the map.
  for (auto& [id, n] : shown_)
    g_signal_handlers_disconnect_by_data(n.get(), this);
  if (bus_) {
    g_dbus_connection_signal_unsubscribe(bus_.get(), action_subscription_);
    g_dbus_connection_signal_unsubscribe(bus_.get(), closed_subscription_);
  }
}

// Only the app's own page may notify; other permission requests take WebKit's default (refusal).
gboolean DesktopNotifications::on_permission(WebKitWebView* view, WebKitPermissionRequest* r,
                                             gpointer self) {
  // FALSE leaves other kinds of request to other handlers.
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(r))
    return FALSE;
  const char* uri = webkit_web_view_get_uri(view);
  const bool own =
      uri != nullptr && url_has_origin(uri, static_cast<DesktopNotifications*>(self)->origin_);
  own ? webkit_permission_request_allow(r) : webkit_permission_request_deny(r);
  return TRUE;
}

gboolean DesktopNotifications::on_show(WebKitWebView*, WebKitNotification* n, gpointer self) {
  static_cast<DesktopNotifications*>(self)->show(n);
  return TRUE;
}

void DesktopNotifications::show(WebKitNotification* n) {
  // Desktops may read the body as markup; the page's text is shown as written.
  GCharPtr body(g_markup_escape_text(webkit_notification_get_body(n), -1));
  // Actions come in key/label pairs; kDefaultAction is the key that on_bus_signal matches.
  const char* actions[] = {kDefaultAction, "打开", nullptr};
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string("im.received"));
  // Notify arguments: app name, replaces-id 0 for a new notification, no icon, summary, body,
  // actions, hints, and an expiry of -1 for the service's default.
  GVariant* args = g_variant_new("(susss^asa{sv}i)", kAppName, 0u, "",
                                 webkit_notification_get_title(n), body.get(), actions, &hints, -1);
  // This extra reference is adopted by the GObjectPtr in PendingShow, so the notification lives
  // until the reply; release() then hands ownership of the PendingShow to on_shown.
  g_object_ref(n);
  auto pending =
      std::make_unique<PendingShow>(PendingShow{this, GObjectPtr<WebKitNotification>(n)});
  g_dbus_connection_call(bus_.get(), kService, kPath, kService, "Notify", args,
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
                         on_shown, pending.release());
}

void DesktopNotifications::on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
  // Takes back ownership, so the PendingShow and its reference are freed on every path.
  std::unique_ptr<PendingShow> pending(static_cast<PendingShow*>(data));
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw);
  if (reply == nullptr) {
    GErrorPtr err(raw);
    // A cancelled call means the owner may already be destroyed, so it returns before touching it;
    // other errors are logged.
    if (!g_error_matches(err.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
      std::fprintf(stderr, "QuorilIM: notification not shown: %s\n", err->message);
    return;
  }
  std::uint32_t id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  DesktopNotifications* self = pending->owner;
  WebKitNotification* n = pending->notification.get();
  // The page's close is only watched once the desktop id is known; a close before then finds no
  // id.
  g_signal_connect(n, "closed", G_CALLBACK(on_page_closed), self);
  self->shown_[id] = std::move(pending->notification);
}

void DesktopNotifications::on_bus_signal(GDBusConnection*, const char*, const char*, const char*,
                                         const char* signal, GVariant* params, gpointer self) {
  auto* me = static_cast<DesktopNotifications*>(self);
  std::uint32_t id = 0;
  // The types are checked before reading, so a signal with other parameters is ignored; other
  // action keys are ignored too.
  if (g_str_equal(signal, "ActionInvoked") &&
      g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) {
    const char* action = nullptr;
    g_variant_get(params, "(u&s)", &id, &action);
    if (g_str_equal(action, kDefaultAction))
      me->clicked(id);
  } else if (g_str_equal(signal, "NotificationClosed") &&
             g_variant_is_of_type(params, G_VARIANT_TYPE("(uu)"))) {
    std::uint32_t reason = 0;
    // The close reason is read but not used.
    g_variant_get(params, "(uu)", &id, &reason);
    me->closed_by_desktop(id);
  }
}

void DesktopNotifications::clicked(std::uint32_t id) {
  const auto it = shown_.find(id);
  if (it == shown_.end())
    return;
  // Hold it: the page's click handler usually closes the notification, which forgets it.
  GObjectPtr<WebKitNotification> n(WEBKIT_NOTIFICATION(g_object_ref(it->second.get())));
  // The window is brought forward before the page's click handler runs.
  present_();
  webkit_notification_clicked(n.get());
}

void DesktopNotifications::closed_by_desktop(std::uint32_t id) {
  const auto it = shown_.find(id);
  if (it == shown_.end())
    return;
  GObjectPtr<WebKitNotification> n = std::move(it->second);
  shown_.erase(it);
  // Taking the handler off before closing keeps on_page_closed from firing and sending
  // CloseNotification back for something the desktop already closed.
  g_signal_handlers_disconnect_by_data(n.get(), this);
  webkit_notification_close(n.get());  // the page hears of it
}

void DesktopNotifications::on_page_closed(WebKitNotification* n, gpointer self) {
  auto* me = static_cast<DesktopNotifications*>(self);
  const std::uint32_t id = me->desktop_id(n);
  // 0 means the notification was never recorded or is already forgotten, so nothing is sent to the
  // service.
  if (id == 0)
    return;
  me->forget(id);
  // The CloseNotification call has no callback: its result is not checked.
  g_dbus_connection_call(me->bus_.get(), kService, kPath, kService, "CloseNotification",
                         g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         me->cancellable_.get(), nullptr, nullptr);
}

std::uint32_t DesktopNotifications::desktop_id(WebKitNotification* n) const {
  // Linear search, since shown_ is keyed by desktop id, not by notification.
  for (const auto& [id, held] : shown_) {
    if (held.get() == n)
      return id;
  }
  return 0;
}

void DesktopNotifications::forget(std::uint32_t id) {
  const auto it = shown_.find(id);
  if (it == shown_.end())
    return;
  // The handler comes off before erase drops the reference.
  g_signal_handlers_disconnect_by_data(it->second.get(), this);
  shown_.erase(it);
}

}  // namespace quoril
