#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace quoril {

// Calls need the microphone and the camera: the view gets capture and WebRTC, and the app's own
// page is granted its capture requests; a page of any other origin is refused.
void allow_app_media(WebKitWebView* view, const std::string& origin);

}  // namespace quoril
