/*
 * Acts as the desktop notification server on the session bus for tests. It claims the well-known
 * name and answers its methods from a private main loop on its own thread, recording what the
 * client asked for. Tests read the recorded notifications and closes under a mutex, and can
 * simulate a click, which emits ActionInvoked then NotificationClosed.
 */
#include "notification_service.h"

#include <stdexcept>

namespace quoril::test {
namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// Introspection data for the one interface served; the Notify arguments must match the format
// string parsed in on_call.
constexpr const char* kXml = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

constexpr std::uint32_t kDismissedByUser = 2;

}  // namespace

NotificationService::NotificationService() {
  GError* err = nullptr;
  // Opens its own connection from the session bus address, with the message-bus flag so it
  // registers with the bus, instead of reusing a shared connection.
  char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (address == nullptr)
    throw std::runtime_error(std::string("no session bus: ") + err->message);
  bus_ = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &err);
  g_free(address);
  if (bus_ == nullptr)
    throw std::runtime_error(std::string("cannot reach the session bus: ") + err->message);
  node_ = g_dbus_node_info_new_for_xml(kXml, nullptr);

  // Method calls are served on the service's own loop, away from the test's blocking calls:
  // the object is registered with that loop's context as the thread's default.
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  // Pushing context_ while registering ties the object's method calls to that context, so they run
  // on the service thread once its loop starts.
  g_main_context_push_thread_default(context_);
  static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
  object_ = g_dbus_connection_register_object(bus_, kPath, node_->interfaces[0], &vtable, this,
                                              nullptr, nullptr);
  g_main_context_pop_thread_default(context_);
  // The name is requested only after the object is registered, so calls addressed to the name find
  // the object in place.
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", kName, 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &err);
  if (reply == nullptr)
    throw std::runtime_error(std::string("cannot own the name: ") + err->message);
  std::uint32_t outcome = 0;
  g_variant_get(reply, "(u)", &outcome);
  g_variant_unref(reply);
  // Only outcome 1 is accepted; anything else is reported as the name being held elsewhere.
  if (outcome != 1)
    throw std::runtime_error("another notification service owns the name");
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
}

NotificationService::~NotificationService() {
  // Quit from inside the loop: a quit before the loop started running would be lost.
  g_main_context_invoke(
      context_,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_);
  // The loop thread is joined before the object is unregistered and the connection closed, so no
  // method call runs during teardown.
  thread_.join();
  g_dbus_connection_unregister_object(bus_, object_);
  g_dbus_connection_close_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
  g_dbus_node_info_unref(node_);
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void NotificationService::on_call(GDBusConnection*, const char*, const char*, const char*,
                                  const char* method, GVariant* params,
                                  GDBusMethodInvocation* invocation, gpointer self) {
  auto* me = static_cast<NotificationService*>(self);
  const std::string name = method;
  if (name == "Notify") {
    const char *app = nullptr, *icon = nullptr, *title = nullptr, *body = nullptr;
    std::uint32_t replaces = 0;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    gint32 timeout = 0;
    // The &s conversions borrow strings from params, while the actions iterator and the hints
    // value are owned and released below.
    g_variant_get(params, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &title, &body, &actions,
                  &hints, &timeout);
    Shown shown{0, app, title, body, {}};
    const char* action = nullptr;
    while (g_variant_iter_loop(actions, "&s", &action))
      shown.actions.emplace_back(action);
    g_variant_iter_free(actions);
    g_variant_unref(hints);
    {
      std::lock_guard lock(me->mutex_);
      // A nonzero replaces id is reused; otherwise the counter advances under the same lock as
      // shown_, which tests read from another thread.
      shown.id = replaces != 0 ? replaces : me->next_id_++;
      me->shown_.push_back(shown);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", shown.id));
  } else if (name == "CloseNotification") {
    std::uint32_t id = 0;
    g_variant_get(params, "(u)", &id);
    {
      std::lock_guard lock(me->mutex_);
      me->closed_.push_back(id);
    }
    // The call is answered before NotificationClosed is emitted, so the client sees the reply
    // first.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    me->emit("NotificationClosed", g_variant_new("(uu)", id, 3u));
  } else if (name == "GetCapabilities") {
    const char* caps[] = {"actions", "body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(ssss)", "stand-in", "quoril", "1", "1.2"));
  }
}

void NotificationService::emit(const char* signal, GVariant* params) {
  // A null destination broadcasts the signal to every subscriber on the bus.
  g_dbus_connection_emit_signal(bus_, nullptr, kPath, kName, signal, params, nullptr);
}

std::vector<NotificationService::Shown> NotificationService::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::vector<std::uint32_t> NotificationService::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void NotificationService::click(std::uint32_t id) {
  // Simulates a user click: the default action fires first, then the notification is closed as
  // dismissed by the user.
  emit("ActionInvoked", g_variant_new("(us)", id, "default"));
  emit("NotificationClosed", g_variant_new("(uu)", id, kDismissedByUser));
}

}  // namespace quoril::test
