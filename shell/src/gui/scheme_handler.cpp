#include "scheme_handler.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "content_policy.h"
#include "gobject_ptr.h"
#include "settings_file.h"
#include "settings_origins.h"

namespace quoril {
namespace {

constexpr std::string_view kSettingsPath = "/settings.js";

bool is_text(std::string_view type) {
  return type.starts_with("text/") || type == "application/json" || type == "image/svg+xml" ||
         type == "application/manifest+json" || type == "application/xml";
}

void respond(WebKitURISchemeRequest* request, guint status, std::string_view type, std::string body,
             const std::string& policy) {
  const std::string reason = status == 200 ? "OK" : "Not Found";
  const auto size = static_cast<gint64>(body.size());
  // The stream reads the decoded file where it lies: the interface's script is over a megabyte,
  // and a second copy of it would only grow the heap.
  auto* owned = new std::string(std::move(body));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
      owned));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), status, reason.c_str());
  const std::string mime(type);
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  const std::string content_type = is_text(type) ? mime + "; charset=utf-8" : mime;
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  // The files change only with the executable; settings.js may change between launches.
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& assets = *static_cast<const AssetTable*>(user_data);
  const std::string_view path = webkit_uri_scheme_request_get_path(request);

  // Read on every request, like settings.js itself: the page's policy follows the deployment's
  // service address, so a reload after changing the file needs no restart.
  auto settings = read_settings_override(g_getenv("QUORIL_SETTINGS_JS"), g_get_user_config_dir());
  const std::string policy = interface_content_policy(
      settings_origins(settings ? std::optional<std::string_view>(*settings) : std::nullopt));
  if (path == kSettingsPath && settings) {
    respond(request, 200, "text/javascript", std::move(*settings), policy);
    return;
  }
  const AssetEntry* entry = assets.resolve(path);
  if (entry == nullptr) {
    respond(request, 404, "text/plain", "not found: " + std::string(path), policy);
    return;
  }
  auto loaded = assets.load(*entry);
  if (!loaded) {
    GErrorPtr err(g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "%s", loaded.error().message.c_str()));
    webkit_uri_scheme_request_finish_error(request, err.get());
    return;
  }
  Asset asset = std::move(loaded).value();
  respond(request, 200, asset.content_type, std::move(asset.body), policy);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const AssetTable& assets) {
  // The table lives in the application context, which outlives the web context.
  webkit_web_context_register_uri_scheme(context, kAppScheme, serve,
                                         const_cast<AssetTable*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace quoril
