#include "command_router.h"

namespace quoril {

void CommandRouter::add(std::string command, Handler handler) {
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
  it->second(Call{window, args}, std::move(reply));
}

Result<std::string> string_arg(const Json& args, const char* name) {
  if (!args.is_object() || !args.contains(name) || !args[name].is_string()) {
    return Error{std::string("missing string argument '") + name + "'"};
  }
  return args[name].get<std::string>();
}

}  // namespace quoril
