/*
 * Publishes one tray icon on the session bus as a StatusNotifierItem. start checks that a watcher
 * with a registered host is running, exports the item object at a fixed path, claims a bus name
 * unique to this process and item, and hands that name to the watcher. The setters store their
 * values in fields and emit the matching New* signal; hosts then read the values back as
 * properties through on_property. on_method turns Activate and SecondaryActivate into the click
 * callback. The menu lives in a dbusmenu server whose path is derived from the bus name.
 */
#include "status_notifier.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <atomic>

namespace quoril {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr int kCallTimeoutMs = 3000;

// on_property and on_method compare against the property and method names declared here, so a
// property added here needs a matching branch in on_property, which answers unknown names with
// null.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* item_interface() {
  // Parsed on the first call and kept for the whole process; the XML declares a single interface,
  // which is why index 0 is taken.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node->interfaces[0];
}

// Object path elements allow only letters, digits and underscores, so every other byte becomes
// '_'. For example, "org.kde.StatusNotifierItem-42-1" gives
// "/MenuBar/org_kde_StatusNotifierItem_42_1".
std::string menu_path(const std::string& bus_name) {
  std::string path = "/MenuBar/";
  for (char c : bus_name)
    path += g_ascii_isalnum(c) ? c : '_';
  return path;
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(std::string id, std::function<void(Click)> on_click)
    : id_(std::move(id)), on_click_(std::move(on_click)) {
  // A process-wide counter keeps the names of several items apart. With pid 42, the first item is
  // named "...Item-42-1" and the second "...Item-42-2".
  static std::atomic<int> serial{0};
  bus_name_ =
      "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
}

StatusNotifierItem::~StatusNotifierItem() {
  // Both ids stay zero when start stopped before acquiring them, so only what was actually
  // acquired is released.
  if (name_id_ != 0)
    g_bus_unown_name(name_id_);
  if (object_id_ != 0 && bus_)
    g_dbus_connection_unregister_object(bus_.get(), object_id_);
}

Result<bool> StatusNotifierItem::start() {
  GError* raw = nullptr;
  bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr err(raw);
  // A missing session bus is reported like a missing tray, so callers have a single failure to
  // handle.
  if (!bus_)
    return Error{kNoTrayHost};
  // A watcher without a host (a panel that draws the icons) would take the icon and show it
  // nowhere.
  GObjectPtr<GDBusProxy> watcher(
      g_dbus_proxy_new_sync(bus_.get(), G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START, nullptr, kWatcher,
                            kWatcherPath, kWatcher, nullptr, nullptr));
  // The proxy does not auto-start a watcher. With no watcher running, the name owner is null and
  // the host property is never looked up.
  GCharPtr owner(watcher ? g_dbus_proxy_get_name_owner(watcher.get()) : nullptr);
  GVariant* host =
      owner ? g_dbus_proxy_get_cached_property(watcher.get(), "IsStatusNotifierHostRegistered")
            : nullptr;
  const bool has_host = host != nullptr && g_variant_get_boolean(host);
  if (host != nullptr)
    g_variant_unref(host);
  if (!has_host)
    return Error{kNoTrayHost};

  // Only the method and get-property handlers are set, because every property is read-only.
  const GDBusInterfaceVTable vtable{on_method, on_property, nullptr, {}};
  // this is the user data for both handlers, so the item has to stay at this address while
  // registered. The class is non-copyable, and the destructor unregisters the object.
  object_id_ = g_dbus_connection_register_object(bus_.get(), kItemPath, item_interface(), &vtable,
                                                 this, nullptr, &raw);
  err.reset(raw);
  if (object_id_ == 0)
    return Error{std::string("cannot export the tray icon: ") + (err ? err->message : "")};
  // The name is requested without callbacks and without waiting; the watcher is then given the
  // same name.
  name_id_ =
      g_bus_own_name_on_connection(bus_.get(), bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                   nullptr, nullptr, nullptr, nullptr);
  // This is a blocking call limited to kCallTimeoutMs. The reply is null on any error, including
  // the timeout.
  GVariant* reply = g_dbus_connection_call_sync(
      bus_.get(), kWatcher, kWatcherPath, kWatcher, "RegisterStatusNotifierItem",
      g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
      nullptr, &raw);
  err.reset(raw);
  if (reply == nullptr)
    return Error{std::string(kNoTrayHost) + ": " + (err ? err->message : "")};
  g_variant_unref(reply);
  return true;
}

// Before start has exported the object, the setters only store their values. The host reads those
// values as properties once the item is registered.
void StatusNotifierItem::signal(const char* name, GVariant* args) {
  if (bus_ && object_id_ != 0) {
    g_dbus_connection_emit_signal(bus_.get(), nullptr, kItemPath, kItemInterface, name, args,
                                  nullptr);
  }
}

void StatusNotifierItem::set_icon(const std::string& path) {
  icon_path_ = path;
  signal("NewIcon");
}
void StatusNotifierItem::set_tooltip(const std::string& text) {
  tooltip_ = text;
  signal("NewToolTip");
}
void StatusNotifierItem::set_title(const std::string& text) {
  title_ = text;
  signal("NewTitle");
}
void StatusNotifierItem::set_visible(bool visible) {
  visible_ = visible;
  signal("NewStatus", g_variant_new("(s)", visible ? "Active" : "Passive"));
}

void StatusNotifierItem::set_menu(DbusmenuMenuitem* root) {
  // The server is created on the first set_menu; until then, the Menu property reports "/".
  if (!menu_server_)
    menu_server_.reset(dbusmenu_server_new(menu_path(bus_name_).c_str()));
  dbusmenu_server_set_root(menu_server_.get(), root);
}

// ARGB32 in network byte order, as the protocol wants.
GVariant* StatusNotifierItem::pixmaps() const {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  // An empty or unreadable icon path yields an empty pixmap list.
  GObjectPtr<GdkPixbuf> loaded(
      icon_path_.empty() ? nullptr : gdk_pixbuf_new_from_file(icon_path_.c_str(), nullptr));
  if (loaded) {
    // Called with FALSE, this returns a copy with an alpha channel, so each pixel is four bytes
    // regardless of the file's format.
    GObjectPtr<GdkPixbuf> pix(gdk_pixbuf_add_alpha(loaded.get(), FALSE, 0, 0, 0));
    const int w = gdk_pixbuf_get_width(pix.get()), h = gdk_pixbuf_get_height(pix.get());
    const int stride = gdk_pixbuf_get_rowstride(pix.get());
    const guchar* px = gdk_pixbuf_read_pixels(pix.get());
    GVariantBuilder bytes;
    g_variant_builder_init(&bytes, G_VARIANT_TYPE("ay"));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Rows are addressed through the rowstride, because rows may carry padding beyond w*4
        // bytes.
        const guchar* p = px + y * stride + x * 4;
        // The pixbuf's R,G,B,A byte order is rewritten as A,R,G,B. For example, bytes 10 20 30 FF
        // become FF 10 20 30.
        for (guchar b : {p[3], p[0], p[1], p[2]})
          g_variant_builder_add(&bytes, "y", b);
      }
    }
    g_variant_builder_add(&list, "(iiay)", w, h, &bytes);
  }
  return g_variant_builder_end(&list);
}

void StatusNotifierItem::on_method(GDBusConnection*, const char*, const char*, const char*,
                                   const char* method, GVariant*, GDBusMethodInvocation* call,
                                   gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  const std::string name = method;
  // Every method gets an empty reply before any callback runs, ContextMenu and Scroll included.
  g_dbus_method_invocation_return_value(call, nullptr);
  if (name == "Activate" && item->on_click_)
    item->on_click_(Click::Left);
  else if (name == "SecondaryActivate" && item->on_click_)
    item->on_click_(Click::Middle);
  // ContextMenu: hosts show the exported menu themselves; Scroll means nothing here.
}

GVariant* StatusNotifierItem::on_property(GDBusConnection*, const char*, const char*, const char*,
                                          const char* name, GError**, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  const std::string p = name;
  if (p == "Category")
    return g_variant_new_string("ApplicationStatus");
  if (p == "Id")
    return g_variant_new_string(item->id_.c_str());
  if (p == "Title")
    return g_variant_new_string(item->title_.c_str());
  if (p == "Status")
    return g_variant_new_string(item->visible_ ? "Active" : "Passive");
  if (p == "WindowId")
    return g_variant_new_int32(0);
  // The name is left empty so hosts draw the IconPixmap built from icon_path_.
  if (p == "IconName")
    return g_variant_new_string("");
  if (p == "IconPixmap")
    return item->pixmaps();
  if (p == "ItemIsMenu")
    return g_variant_new_boolean(FALSE);
  if (p == "Menu")
    return g_variant_new_object_path(item->menu_server_ ? menu_path(item->bus_name_).c_str() : "/");
  if (p == "ToolTip") {
    GVariantBuilder none;
    g_variant_builder_init(&none, G_VARIANT_TYPE("a(iiay)"));
    // The fields are icon name, pixmaps, title and description; the tooltip text goes in the title
    // slot, and the others stay empty.
    return g_variant_new("(sa(iiay)ss)", "", &none, item->tooltip_.c_str(), "");
  }
  return nullptr;
}

}  // namespace quoril
