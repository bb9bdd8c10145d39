/*
 * Dispatch checks the window's access rules first, then finds the handler by name through the
 * transparent comparator. It wraps the reply so that it fires at most once, and it turns JSON
 * exceptions from the handler into an error reply.
 */
#include "command_router.h"

#include <memory>
#include <utility>

namespace quoril {

void CommandRouter::add(std::string command, Handler handler) {
  // Registering a name a second time replaces the earlier handler.
  handlers_.insert_or_assign(std::move(command), std::move(handler));
}

void CommandRouter::dispatch(std::string_view window, std::string_view command, const Json& args,
                             Reply reply) const {
  if (!acl_.allows(window, command)) {
    reply(Error{std::string(command) + " not allowed"});
    return;
  }
  const auto it = handlers_.find(command);
  if (it == handlers_.end()) {
    reply(Error{std::string(command) + " not available in this build"});
    return;
  }
  // The page gets one answer at most, even when a handler throws after it replied.
  auto answered = std::make_shared<bool>(false);
  // The shared flag outlives this call because the handler may keep a copy of the wrapper and
  // reply later.
  Reply once = [answered, reply = std::move(reply)](Result<Json> result) {
    if (!std::exchange(*answered, true))
      reply(std::move(result));
  };
  try {
    it->second(Call{window, args}, once);
  } catch (const nlohmann::json::exception& e) {
    once(Error{std::string(command) + ": bad arguments: " + e.what()});
  }
}

}  // namespace quoril
