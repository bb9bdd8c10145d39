/*
 * Turns on media capture and WebRTC for a view and answers its user-media permission requests by
 * the page's current origin.
 */
#include "media_permission.h"

#include "url_pattern.h"

namespace quoril {
namespace {

gboolean on_permission(WebKitWebView* view, WebKitPermissionRequest* r, gpointer origin) {
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(r))
    return FALSE;  // other kinds have their own handlers
  const char* uri = webkit_web_view_get_uri(view);
  // A view with no URI yet is refused.
  const bool own = uri != nullptr && url_has_origin(uri, static_cast<const char*>(origin));
  own ? webkit_permission_request_allow(r) : webkit_permission_request_deny(r);
  return TRUE;
}

}  // namespace

void allow_app_media(WebKitWebView* view, const std::string& origin) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_webrtc(settings, TRUE);
  // The origin is copied with g_strdup and freed by the destroy notifier when the handler is
  // disconnected.
  g_signal_connect_data(
      view, "permission-request", G_CALLBACK(on_permission), g_strdup(origin.c_str()),
      [](gpointer data, GClosure*) { g_free(data); }, GConnectFlags{});
}

}  // namespace quoril
