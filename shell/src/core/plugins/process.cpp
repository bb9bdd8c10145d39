/*
 * Registers the process commands and the program's own commands. exit and app_quit give no reply
 * on success, because exit does not return. restart answers with the error that restart() returns
 * when replacing the process fails. greet builds its greeting from the name argument.
 */
#include "plugins.h"

namespace quoril {

Plugin process_plugin(ProcessControl& process) {
  return Plugin{"process", "", [&process](CommandRouter& router, const AppConfig&, PluginHost&) {
                  router.add("plugin:process|exit", [&process](const Call& c, Reply reply) {
                    // An absent or null code exits with status 0, while a code that is not an int
                    // is answered with an error and the process keeps running.
                    auto code = optional_arg<int>(c.args, "code", 0);
                    if (!code)
                      return reply(code.error());
                    process.exit(code.value());
                  });
                  router.add("plugin:process|restart", sync_handler([&process](const Call&) {
                               return Result<Json>(process.restart());
                             }));
                }};
}

void install_own_commands(CommandRouter& router, ProcessControl& process) {
  router.add("app_quit", [&process](const Call&, Reply) { process.exit(0); });
  router.add("greet", sync_handler([](const Call& c) {
               auto name = string_arg(c.args, "name");
               if (!name)
                 return Result<Json>(name.error());
               return Result<Json>(Json("Hello, " + name.value() + "! Greetings from Quoril IM."));
             }));
}

}  // namespace quoril
