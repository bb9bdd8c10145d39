/*
 * Turns the command line and the dev-url environment value into Options, refusing any flag the
 * build's features do not allow and any unknown argument.
 */
#include "options.h"

#include <string_view>

#include "url_pattern.h"

namespace quoril {

Result<Options> parse_options(int argc, const char* const* argv, const char* dev_url_env,
                              BuildFeatures features) {
  Options o;
  // The environment value is applied first, so a later --dev-url on the command line overrides it;
  // an empty value is ignored.
  if (features.dev_url && dev_url_env != nullptr && *dev_url_env != '\0')
    o.dev_url = dev_url_env;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--automation") {
      if (!features.automation)
        return Error{"--automation is only available in debug builds"};
      o.automation = true;
    } else if (arg == "--dev-url" && i + 1 < argc) {
      if (!features.dev_url)
        return Error{"--dev-url is only available in debug builds"};
      o.dev_url = argv[++i];
    } else if ((arg == "--updater-endpoint" || arg == "--updater-pubkey") && i + 1 < argc) {
      // Whoever may start the program must not get to choose what it trusts as an update.
      if (!features.updater_override)
        return Error{std::string(arg) + " is only available in debug builds"};
      (arg == "--updater-endpoint" ? o.updater_endpoint : o.updater_pubkey) = argv[++i];
    } else if (arg == "--version") {
      o.version = true;
    } else {
      return Error{"unknown argument: " + std::string(arg) +
                   " (known: --version, --automation, --dev-url <url>, --updater-endpoint <url>, "
                   "--updater-pubkey <key>)"};
    }
  }
  // This check runs after the loop, so it covers a URL from either the environment or the flag; a
  // URL with no origin is refused.
  if (!o.dev_url.empty() && origin_of(o.dev_url).empty()) {
    return Error{"--dev-url needs an absolute URL such as http://localhost:1420"};
  }
  return o;
}

}  // namespace quoril
