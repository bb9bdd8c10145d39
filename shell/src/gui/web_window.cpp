#include "web_window.h"

#include "gobject_ptr.h"
#include "url_pattern.h"

namespace quoril {

WebWindow::WebWindow(const Setup& s, WebWindowHooks hooks)
    : origin_(s.origin), default_title_(s.config->title), hooks_(std::move(hooks)) {
  window_ = GTK_WINDOW(gtk_application_window_new(s.app));
  gtk_window_set_title(window_, s.config->title.c_str());
  gtk_window_set_default_size(window_, s.config->width, s.config->height);
  GdkGeometry min{};
  min.min_width = s.config->min_width;
  min.min_height = s.config->min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &min, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window_, s.config->resizable);
  if (!s.config->decorations) {
    // No system title bar (the page draws its own), but GTK still draws the frame's shadow and
    // resize borders outside the web view: resizing from the edges never takes a click from a
    // page control there, such as a scrollbar. The empty title bar must not be styled as one:
    // GTK marks it "titlebar", and themes give that class a header bar's height and background.
    GtkWidget* no_title = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_window_set_titlebar(window_, no_title);
    gtk_style_context_remove_class(gtk_widget_get_style_context(no_title),
                                   GTK_STYLE_CLASS_TITLEBAR);
  }
  decorated_ = s.config->decorations;

  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  if (s.software_painting) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // The interface is one page of our own: it draws nothing with WebGL, never goes back to a
  // previous page and needs no fixes meant for other sites.
  webkit_settings_set_enable_webgl(settings.get(), FALSE);
  webkit_settings_set_enable_page_cache(settings.get(), FALSE);
  webkit_settings_set_enable_site_specific_quirks(settings.get(), FALSE);
#ifndef NDEBUG
  webkit_settings_set_enable_developer_extras(settings.get(), TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), TRUE);
#endif
  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", s.context, "user-content-manager", s.content, "settings",
      settings.get(), "is-controlled-by-automation", s.automation, nullptr));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_press), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load), this);
  g_signal_connect(view_, "notify::title", G_CALLBACK(on_title), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_policy), this);

  if (s.config->visible)
    gtk_widget_show_all(GTK_WIDGET(window_));
  if (s.config->focus)
    gtk_window_present(window_);
}

WebWindow::~WebWindow() {
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

void WebWindow::load(const std::string& uri) {
  webkit_web_view_load_uri(view_, uri.c_str());
}

void WebWindow::show() {
  if (window_ != nullptr)
    gtk_widget_show(GTK_WIDGET(window_));
}
void WebWindow::hide() {
  if (window_ != nullptr)
    gtk_widget_hide(GTK_WIDGET(window_));
}
void WebWindow::minimize() {
  if (window_ != nullptr)
    gtk_window_iconify(window_);
}
void WebWindow::unminimize() {
  if (window_ != nullptr)
    gtk_window_deiconify(window_);
}
void WebWindow::toggle_maximize() {
  if (window_ == nullptr)
    return;
  is_maximized() ? gtk_window_unmaximize(window_) : gtk_window_maximize(window_);
}
void WebWindow::set_focus() {
  if (window_ != nullptr)
    gtk_window_present(window_);
}

Result<bool> WebWindow::start_dragging() {
  if (window_ == nullptr || press_.button == 0)
    return Error{"no pointer press to drag from"};
  gtk_window_begin_move_drag(window_, static_cast<gint>(press_.button), press_.x, press_.y,
                             press_.time);
  return true;
}

void WebWindow::request_close() {
  if (window_ != nullptr)
    gtk_window_close(window_);
}

void WebWindow::destroy() {
  if (window_ != nullptr)
    gtk_widget_destroy(GTK_WIDGET(window_));
}

bool WebWindow::is_visible() const {
  return window_ != nullptr && gtk_widget_get_visible(GTK_WIDGET(window_));
}
bool WebWindow::is_focused() const {
  return window_ != nullptr && gtk_window_is_active(window_);
}
bool WebWindow::is_decorated() const {
  return window_ != nullptr && decorated_;
}
bool WebWindow::is_resizable() const {
  return window_ != nullptr && gtk_window_get_resizable(window_);
}
std::string WebWindow::title() const {
  const char* t = window_ != nullptr ? gtk_window_get_title(window_) : nullptr;
  return t != nullptr ? t : "";
}
Size WebWindow::inner_size() const {
  if (view_ == nullptr)
    return {};
  const double scale = scale_factor();
  return {static_cast<int>(gtk_widget_get_allocated_width(GTK_WIDGET(view_)) * scale),
          static_cast<int>(gtk_widget_get_allocated_height(GTK_WIDGET(view_)) * scale)};
}
Size WebWindow::outer_size() const {
  if (window_ == nullptr)
    return {};
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  const double scale = scale_factor();
  return {static_cast<int>(w * scale), static_cast<int>(h * scale)};
}
Position WebWindow::outer_position() const {
  if (window_ == nullptr)
    return {};
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  return {x, y};
}
double WebWindow::scale_factor() const {
  return window_ != nullptr ? gtk_widget_get_scale_factor(GTK_WIDGET(window_)) : 1.0;
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  return w->hooks_.close_requested && w->hooks_.close_requested() ? TRUE : FALSE;
}

gboolean WebWindow::on_state(GtkWidget*, GdkEventWindowState* e, gpointer self) {
  static_cast<WebWindow*>(self)->state_ = e->new_window_state;
  return FALSE;
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEventConfigure* e, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  const Size size{e->width, e->height};
  if (size.width != w->last_size_.width || size.height != w->last_size_.height) {
    w->last_size_ = size;
    if (w->hooks_.resized)
      w->hooks_.resized(w->outer_size());
  }
  return FALSE;
}

// Remembers the press a page-initiated window drag continues from; the page still gets it.
gboolean WebWindow::on_press(GtkWidget*, GdkEventButton* e, gpointer self) {
  if (e->type == GDK_BUTTON_PRESS) {
    static_cast<WebWindow*>(self)->press_ = {e->button, static_cast<int>(e->x_root),
                                             static_cast<int>(e->y_root), e->time};
  }
  return FALSE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  w->window_ = nullptr;
  w->view_ = nullptr;
}

void WebWindow::on_load(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  if (event == WEBKIT_LOAD_COMMITTED && w->hooks_.page_committed)
    w->hooks_.page_committed();
}

// The page's title is the window's, so the taskbar shows what the page tells (unread messages).
void WebWindow::on_title(WebKitWebView* view, GParamSpec*, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  const char* title = webkit_web_view_get_title(view);
  if (w->window_ != nullptr)
    gtk_window_set_title(w->window_,
                         title != nullptr && *title != '\0' ? title : w->default_title_.c_str());
}

// Deny by default: the window only ever shows the app's own origin. Links elsewhere go to the
// user's browser, and the page cannot open further windows.
gboolean WebWindow::on_policy(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType t,
                              gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  if (t == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(d);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string uri = webkit_uri_request_get_uri(request);
  // about:blank/srcdoc frames and blob: URLs of our own origin stay inside the page.
  const bool own = url_has_origin(uri, w->origin_) || uri == "about:blank" ||
                   uri == "about:srcdoc" || url_has_origin(uri, "blob:" + w->origin_);
  if (t == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && own) {
    webkit_policy_decision_use(d);
    return TRUE;
  }
  if (webkit_navigation_action_is_user_gesture(action) && w->hooks_.open_external) {
    w->hooks_.open_external(uri);
  }
  webkit_policy_decision_ignore(d);
  return TRUE;
}

}  // namespace quoril
