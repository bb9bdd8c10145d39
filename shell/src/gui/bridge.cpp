/*
 * Connects one window's page to the command router over WebKit's script-message channel. The
 * constructor injects a bridge script with the origin and a fresh random token written into it,
 * adds any extra page scripts, and registers the "quoril" handler. Each message must be an object,
 * carry that token and come from a view whose current URI has the app's origin before its cmd and
 * JSON args go to the router. The router's callback answers through a ReplyRef shared by pointer,
 * so the answer may come after handle has returned. Events go the other way as JavaScript calls to
 * window.__QUORIL__._dispatch, once attach has set the view.
 */
#include "bridge.h"

#include <memory>

#include "gobject_ptr.h"
#include "plugins/plugins.h"
#include "url_pattern.h"

namespace quoril {
namespace {

constexpr const char* kHandlerName = "quoril";

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The next search starts after the inserted text, so a replacement that itself contains `from`
  // is not scanned again.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

void add_page_script(WebKitUserContentManager* manager, const std::string& source) {
  // The script runs in the top frame only and before the page's own scripts, so the bridge exists
  // by the time the page starts; this function then drops its own reference to the script.
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

std::string property_string(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  // A missing or non-string property gives an empty string; since the token is never empty, a
  // message without one fails the token check.
  if (!value || !jsc_value_is_string(value.get()))
    return {};
  GCharPtr text(jsc_value_to_string(value.get()));
  return text ? text.get() : "";
}

// Replies hold a reference on WebKit's reply object until the handler answers, which may be
// after the signal returns.
struct ReplyRef {
  // Takes references on both the reply and the JS context, because the answer is built later, in
  // that context.
  explicit ReplyRef(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~ReplyRef() { webkit_script_message_reply_unref(reply); }
  ReplyRef(const ReplyRef&) = delete;
  ReplyRef& operator=(const ReplyRef&) = delete;
  WebKitScriptMessageReply* reply;
  GObjectPtr<JSCContext> context;
};

}  // namespace

Bridge::Bridge(WebKitUserContentManager* manager, const CommandRouter& router, std::string label,
               std::string origin, const std::vector<std::string>& page_scripts)
    : manager_(manager), router_(router), label_(std::move(label)), origin_(std::move(origin)) {
  // A new random token for each Bridge; a message that does not carry it is refused in handle.
  GCharPtr uuid(g_uuid_string_random());
  token_ = uuid.get();
  const std::string bridge = replace_all(
      replace_all(std::string(bridge_script_template()), "@ORIGIN@", Json(origin_).dump()),
      "@TOKEN@", Json(token_).dump());
  add_page_script(manager_, bridge);
  for (const auto& s : page_scripts) {
    if (!s.empty())
      add_page_script(manager_, s);
  }
  // The "::quoril" detail limits this handler to messages sent to the handler registered as
  // kHandlerName just below.
  handler_id_ = g_signal_connect(manager_, "script-message-with-reply-received::quoril",
                                 G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kHandlerName,
                                                                         nullptr);
}

Bridge::~Bridge() {
  // Taking the handler off means later messages no longer reach this object through the stored
  // this pointer.
  g_signal_handler_disconnect(manager_, handler_id_);
  webkit_user_content_manager_unregister_script_message_handler(manager_, kHandlerName);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<Bridge*>(self)->handle(message, reply);
  // TRUE tells WebKit the message is taken and that `reply` will be answered, possibly later from
  // the router's callback.
  return TRUE;
}

bool Bridge::from_app_page() const {
  // Before attach, or while the view has no URI, this is false, so every call is refused.
  const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
  return uri != nullptr && url_has_origin(uri, origin_);
}

void Bridge::record_calls(const std::string& file) {
  // Opens in append mode; calling it again replaces the previous stream.
  call_log_ = std::make_unique<std::ofstream>(file, std::ios::app);
}

void Bridge::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  // Logging comes before the checks, so refused calls are recorded too. Args are logged as a JSON
  // text string, or as "" when absent. The replace handler keeps invalid UTF-8 from throwing.
  if (call_log_ && jsc_value_is_object(message)) {
    GObjectPtr<JSCValue> args(jsc_value_object_get_property(message, "args"));
    GCharPtr args_text(args ? jsc_value_to_json(args.get(), 0) : nullptr);
    *call_log_ << Json{{"cmd", property_string(message, "cmd")},
                       {"args", args_text ? args_text.get() : ""}}
                      .dump(-1, ' ', false, Json::error_handler_t::replace)
               << std::endl;
  }
  // All three failures give the same error, so the page cannot tell which check it failed.
  if (!jsc_value_is_object(message) || property_string(message, "token") != token_ ||
      !from_app_page()) {
    webkit_script_message_reply_return_error_message(reply, "caller is not the application page");
    return;
  }
  const std::string command = property_string(message, "cmd");
  GObjectPtr<JSCValue> args_value(jsc_value_object_get_property(message, "args"));
  GCharPtr args_text(args_value ? jsc_value_to_json(args_value.get(), 0) : nullptr);
  // With no callback and exceptions off, bad text yields a discarded value instead of throwing;
  // missing args parse as the empty object "{}".
  Json args = Json::parse(args_text ? args_text.get() : "{}", nullptr, false);
  if (args.is_discarded()) {
    webkit_script_message_reply_return_error_message(reply, "arguments are not JSON");
    return;
  }
  // A shared pointer because the callback must be copyable while ReplyRef is not. The reply is
  // released when the last copy of the callback is destroyed.
  auto pending = std::make_shared<ReplyRef>(reply, jsc_value_get_context(message));
  // An error becomes a rejection carrying its message. A success is sent as a JS string holding
  // the JSON text, not as an object.
  router_.dispatch(label_, command, args, [pending](Result<Json> result) {
    if (!result) {
      webkit_script_message_reply_return_error_message(pending->reply,
                                                       result.error().message.c_str());
      return;
    }
    // File names from the disk need not be UTF-8; replace what JSON cannot carry.
    const std::string text = result.value().dump(-1, ' ', false, Json::error_handler_t::replace);
    GObjectPtr<JSCValue> value(jsc_value_new_string(pending->context.get(), text.c_str()));
    webkit_script_message_reply_return_value(pending->reply, value.get());
  });
}

void Bridge::emit(std::string_view event, const nlohmann::json& payload) {
  // Events emitted before attach are dropped.
  if (view_ == nullptr)
    return;
  // The leading window.__QUORIL__ check makes the call do nothing on a page where the bridge
  // object is not defined.
  const std::string script = "window.__QUORIL__ && window.__QUORIL__._dispatch(" +
                             Json(std::string(event)).dump() + ", " + payload.dump() + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

}  // namespace quoril
