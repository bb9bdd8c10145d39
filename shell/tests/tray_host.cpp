/*
 * TrayHost plays a StatusNotifierWatcher on the session bus. The constructor starts a thread with
 * its own GLib main context, opens a separate bus connection, exports the watcher object, requests
 * the watcher's well-known name, and returns only after all of that. Registration calls are
 * handled on that thread and stored in item_ under mutex_, and the test thread reads them through
 * item(). activate and pick_menu_entry make blocking calls from the caller's thread to the
 * registered item. The destructor quits the loop and joins the thread before freeing what the
 * thread used.
 */
#include "tray_host.h"

#include <future>
#include <memory>

namespace quoril::test {
namespace {

// Introspection data for the watcher object: its methods are dispatched to on_method and its
// properties to on_property.
constexpr const char* kWatcherXml = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)xml";

// Blocking call with a 3000 ms timeout. Any error yields nullptr and the error itself is dropped.
// A null reply_type skips the check of the reply's type.
GVariant* call(GDBusConnection* bus, const std::string& name, const char* path, const char* iface,
               const char* method, GVariant* args, const char* reply_type) {
  return g_dbus_connection_call_sync(bus, name.c_str(), path, iface, method, args,
                                     reply_type ? G_VARIANT_TYPE(reply_type) : nullptr,
                                     G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
}

}  // namespace

TrayHost::TrayHost() {
  std::promise<void> ready;
  // ready is captured by reference; this is fine because the constructor waits on its future
  // before returning.
  thread_ = std::thread([this, &ready] {
    context_ = g_main_context_new();
    // With this context pushed, the connection and object registered below deliver their callbacks
    // to this thread's loop, not the caller's.
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    std::unique_ptr<gchar, decltype(&g_free)> address(
        g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr), g_free);
    // A private connection, not the process's shared session connection. MESSAGE_BUS_CONNECTION
    // makes it register with the bus daemon so it gets a unique name.
    bus_ = g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    // Parsed once and kept for the life of the process, shared by every TrayHost.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
    const GDBusInterfaceVTable vtable{on_method, on_property, nullptr, {}};
    g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", node->interfaces[0], &vtable,
                                      this, nullptr, nullptr);
    // Claims the well-known watcher name, which is how items on the bus find a watcher to register
    // with.
    GVariant* owned =
        call(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
             "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 0u), "(u)");
    if (owned)
      g_variant_unref(owned);
    // Signalled only after the object is exported and the name requested, so a test that
    // constructs a TrayHost can rely on the watcher being reachable.
    ready.set_value();
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
  ready.get_future().wait();
}

// Quit and join come first: the thread must stop using the loop and the connection before they are
// released.
TrayHost::~TrayHost() {
  g_main_loop_quit(loop_);
  thread_.join();
  g_object_unref(bus_);
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

std::string TrayHost::item() const {
  std::lock_guard lock(mutex_);
  return item_;
}

void TrayHost::on_method(GDBusConnection*, const char* sender, const char*, const char*,
                         const char* method, GVariant* params, GDBusMethodInvocation* call,
                         gpointer self) {
  auto* host = static_cast<TrayHost*>(self);
  if (std::string(method) == "RegisterStatusNotifierItem") {
    const char* name = nullptr;
    g_variant_get(params, "(&s)", &name);
    std::lock_guard lock(host->mutex_);
    // An item may register with its object path instead of a bus name. In that case the caller's
    // unique name is kept; for example, "/StatusNotifierItem" from ":1.42" is stored as ":1.42".
    host->item_ = name[0] == '/' ? sender : name;
  }
  // Every method, including RegisterStatusNotifierHost, gets an empty reply.
  g_dbus_method_invocation_return_value(call, nullptr);
}

// Any property other than the two named ones is answered with the item list: an empty array before
// any registration, and a one-element array holding item_ after.
GVariant* TrayHost::on_property(GDBusConnection*, const char*, const char*, const char*,
                                const char* name, GError**, gpointer self) {
  auto* host = static_cast<TrayHost*>(self);
  const std::string p = name;
  if (p == "IsStatusNotifierHostRegistered")
    return g_variant_new_boolean(TRUE);
  if (p == "ProtocolVersion")
    return g_variant_new_int32(0);
  std::lock_guard lock(host->mutex_);
  const char* items[] = {host->item_.c_str(), nullptr};
  return g_variant_new_strv(items, host->item_.empty() ? 0 : 1);
}

bool TrayHost::activate() const {
  // Calls Activate with coordinates 0,0 on the registered item. Success means only that a reply
  // came back.
  GVariant* r = call(bus_, item(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                     g_variant_new("(ii)", 0, 0), nullptr);
  if (r)
    g_variant_unref(r);
  return r != nullptr;
}

bool TrayHost::pick_menu_entry(const std::string& label) const {
  const std::string name = item();
  // The Menu property arrives as a variant wrapping the object path of the item's dbusmenu.
  GVariant* menu = call(bus_, name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                        g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"), "(v)");
  if (!menu)
    return false;
  GVariant* boxed = nullptr;
  g_variant_get(menu, "(v)", &boxed);
  const std::string path = g_variant_get_string(boxed, nullptr);
  g_variant_unref(boxed);
  g_variant_unref(menu);
  // GetLayout from root id 0 with depth -1 (the whole tree) and an empty property list, which asks
  // for all properties. The reply is the revision plus the root as (id, properties, children).
  GVariant* layout =
      call(bus_, name, path.c_str(), "com.canonical.dbusmenu", "GetLayout",
           g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), "(u(ia{sv}av))");
  if (!layout)
    return false;
  int found = -1;
  // Child 1 of the reply is the root tuple, and index 2 of that is its array of boxed children.
  // Only the top level is searched, and the loop stops at the first label that matches.
  GVariant* root = g_variant_get_child_value(layout, 1);
  GVariant* children = g_variant_get_child_value(root, 2);
  for (gsize i = 0; i < g_variant_n_children(children) && found < 0; ++i) {
    GVariant* child = g_variant_get_variant(g_variant_get_child_value(children, i));
    gint32 id = 0;
    GVariant* props = nullptr;
    g_variant_get(child, "(i@a{sv}@av)", &id, &props, nullptr);
    const char* text = nullptr;
    if (g_variant_lookup(props, "label", "&s", &text) && label == text)
      found = id;
    g_variant_unref(props);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(layout);
  if (found < 0)
    return false;
  // Sends a "clicked" event for the found id with int 0 as data and timestamp 0. The result is
  // true only if the menu replied.
  GVariant* r =
      call(bus_, name, path.c_str(), "com.canonical.dbusmenu", "Event",
           g_variant_new("(isvu)", found, "clicked", g_variant_new_int32(0), 0u), nullptr);
  if (r)
    g_variant_unref(r);
  return r != nullptr;
}

}  // namespace quoril::test
