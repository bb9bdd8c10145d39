#pragma once

#include <gio/gio.h>

#include <mutex>
#include <string>
#include <thread>

namespace quoril::test {

// A stand-in for a desktop panel on the test's private session bus: a StatusNotifierWatcher
// with a host, which records the items that register, and can click them like a panel does.
class TrayHost {
 public:
  TrayHost();
  ~TrayHost();
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;

  // Bus name of the last item registered, empty before any.
  std::string item() const;
  // What a panel calls on a primary click.
  bool activate() const;
  // Picks the menu entry with this label through the item's dbusmenu.
  bool pick_menu_entry(const std::string& label) const;

 private:
  static void on_method(GDBusConnection*, const char* sender, const char*, const char*,
                        const char* method, GVariant* params, GDBusMethodInvocation* call,
                        gpointer self);
  static GVariant* on_property(GDBusConnection*, const char*, const char*, const char*,
                               const char* name, GError**, gpointer self);

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::string item_;
};

}  // namespace quoril::test
