/*
 * Registers the built-in app and event commands. The app commands answer fixed values taken from
 * the configuration at install time. The event commands keep the page's listener registry in
 * EventHub and forward an emit only when its event has listeners.
 */
#include "plugins.h"

namespace quoril {

void install_app_commands(CommandRouter& router, const AppConfig& config) {
  // Each value is captured by copy into its handler, so later changes to config do not reach the
  // page.
  const auto constant = [&router](const char* op, const Json& value) {
    router.add(std::string("plugin:app|") + op,
               sync_handler([value](const Call&) { return Result<Json>(value); }));
  };
  constant("version", config.version);
  constant("name", config.product_name);
  constant("identifier", config.identifier);
  // The shell reports the application's version as its own.
  constant("shell_version", config.version);
  constant("supports_multiple_windows", false);
}

void install_event_commands(CommandRouter& router, EventHub& events) {
  router.add("plugin:event|listen", sync_handler([&events](const Call& c) {
               auto event = string_arg(c.args, "event");
               if (!event)
                 return Result<Json>(event.error());
               return Result<Json>(Json(events.listen(event.value())));
             }));
  router.add("plugin:event|unlisten", sync_handler([&events](const Call& c) {
               auto event = string_arg(c.args, "event");
               if (!event)
                 return Result<Json>(event.error());
               auto id = arg<int>(c.args, "id");
               if (!id)
                 return Result<Json>(id.error());
               events.unlisten(event.value(), id.value());
               return Result<Json>(Json(nullptr));
             }));
  const auto emit = [&events](const Call& c) {
    auto event = string_arg(c.args, "event");
    if (!event)
      return Result<Json>(event.error());
    // A payload that is absent is sent to listeners as null.
    events.emit(event.value(), c.args.value("payload", Json(nullptr)));
    return Result<Json>(Json(nullptr));
  };
  router.add("plugin:event|emit", sync_handler(emit));
  // There is one window, so every target other than it has no listener to reach.
  router.add("plugin:event|emit_to", sync_handler([emit](const Call& c) {
               auto target = string_arg(c.args, "target");
               // Only a target that names another window is answered with null and no emit. A
               // missing or non-string target, or this window's own label, emits normally.
               if (target && target.value() != c.window)
                 return Result<Json>(Json(nullptr));
               return emit(c);
             }));
}

}  // namespace quoril
