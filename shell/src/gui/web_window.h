#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "app_config.h"
#include "native.h"

namespace quoril {

struct WebWindowHooks {
  // Returns true when the page took over the close decision.
  std::function<bool()> close_requested;
  std::function<void(Size)> resized;
  std::function<void()> page_committed;
  // Where a navigation away from the app's origin goes instead (the user's browser).
  std::function<void(const std::string&)> open_external;
};

// The application window: a GTK toplevel holding one WebKit web view. GTK owns the widgets
// (the application keeps the toplevel alive); this object only mirrors their state.
class WebWindow final : public NativeWindow {
 public:
  struct Setup {
    GtkApplication* app;
    const WindowConfig* config;
    WebKitWebContext* context;
    WebKitUserContentManager* content;
    std::string origin;
    bool automation;
    bool software_painting;
  };
  WebWindow(const Setup& setup, WebWindowHooks hooks);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  WebKitWebView* view() const { return view_; }
  void load(const std::string& uri);

  void show() override;
  void hide() override;
  void minimize() override;
  void unminimize() override;
  void toggle_maximize() override;
  void set_focus() override;
  Result<bool> start_dragging() override;
  void request_close() override;
  void destroy() override;

  bool is_visible() const override;
  bool is_maximized() const override { return state_ & GDK_WINDOW_STATE_MAXIMIZED; }
  bool is_minimized() const override { return state_ & GDK_WINDOW_STATE_ICONIFIED; }
  bool is_focused() const override;
  bool is_fullscreen() const override { return state_ & GDK_WINDOW_STATE_FULLSCREEN; }
  bool is_decorated() const override;
  bool is_resizable() const override;
  std::string title() const override;
  Size inner_size() const override;
  Size outer_size() const override;
  Position outer_position() const override;
  double scale_factor() const override;

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState* e, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* e, gpointer self);
  static gboolean on_press(GtkWidget*, GdkEventButton* e, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_title(WebKitWebView* view, GParamSpec*, gpointer self);
  static gboolean on_policy(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType t,
                            gpointer self);

  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::string origin_;
  // Shown while the page has no title of its own.
  std::string default_title_;
  WebWindowHooks hooks_;
  guint state_ = 0;
  bool decorated_ = true;  // whether the system draws the title bar
  Size last_size_;
  // The press that a page-initiated drag continues from.
  struct Press {
    guint button = 0;
    int x = 0, y = 0;
    guint32 time = 0;
  } press_;
};

}  // namespace quoril
