#pragma once

#include <webkit2/webkit2.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "command_router.h"
#include "native.h"

namespace quoril {

// Carries command calls from the page to the router and events back. One per window.
class Bridge final : public EventSink {
 public:
  Bridge(WebKitUserContentManager* manager, const CommandRouter& router, std::string label,
         std::string origin, const std::vector<std::string>& page_scripts);
  ~Bridge() override;
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  void attach(WebKitWebView* view) { view_ = view; }
  // Appends every call that reaches the handler, allowed or not, to `file` as one JSON line
  // {cmd, args}. Only for windows under automation: a test reads what a page asked for.
  void record_calls(const std::string& file);
  void emit(std::string_view event, const nlohmann::json& payload) override;

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  void handle(JSCValue* message, WebKitScriptMessageReply* reply);
  bool from_app_page() const;

  WebKitUserContentManager* manager_;
  const CommandRouter& router_;
  std::string label_;
  std::string origin_;
  std::string token_;
  WebKitWebView* view_ = nullptr;
  gulong handler_id_ = 0;
  std::unique_ptr<std::ofstream> call_log_;
};

}  // namespace quoril
