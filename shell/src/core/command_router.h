#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "access_control.h"
#include "command_args.h"
#include "result.h"

namespace quoril {

struct Call {
  std::string_view window;  // label of the window whose page made the call
  const Json& args;
};

using Reply = std::function<void(Result<Json>)>;
using Handler = std::function<void(const Call&, Reply)>;

// Carries a named command from a page to its handler. The access check comes first, so a
// refused command never reaches any handler, known or not. A handler that still trips over
// the shape of its arguments answers an error instead of taking the process down.
class CommandRouter {
 public:
  explicit CommandRouter(AccessControl acl) : acl_(acl) {}

  void add(std::string command, Handler handler);
  void dispatch(std::string_view window, std::string_view command, const Json& args,
                Reply reply) const;

  const AccessControl& access() const { return acl_; }

 private:
  AccessControl acl_;
  std::map<std::string, Handler, std::less<>> handlers_;
};

// Handler for commands that answer at once.
template <typename F>
Handler sync_handler(F f) {
  return [f = std::move(f)](const Call& call, Reply reply) { reply(f(call)); };
}

}  // namespace quoril
