#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quoril::test {

// A stand-in for the desktop's notification service on the test's session bus: it owns
// org.freedesktop.Notifications, records what it is asked to show and close, and can play the
// user clicking a notification.
class NotificationService {
 public:
  struct Shown {
    std::uint32_t id;
    std::string app, title, body;
    std::vector<std::string> actions;
  };

  // Returns once the name is owned; throws when it cannot be.
  NotificationService();
  ~NotificationService();
  NotificationService(const NotificationService&) = delete;
  NotificationService& operator=(const NotificationService&) = delete;

  std::vector<Shown> shown() const;
  std::vector<std::uint32_t> closed() const;
  // What the desktop sends when the user clicks the notification: the default action, then
  // the notification goes away.
  void click(std::uint32_t id);

 private:
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                      GVariant* params, GDBusMethodInvocation* invocation, gpointer self);
  void emit(const char* signal, GVariant* params);

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  guint object_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::uint32_t next_id_ = 1;
  std::vector<Shown> shown_;
  std::vector<std::uint32_t> closed_;
};

}  // namespace quoril::test
