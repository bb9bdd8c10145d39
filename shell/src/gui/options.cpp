/*
 * Builds Options from the environment and the command line. Debug builds read QUORIL_DEV_URL
 * first, and a --dev-url argument overrides it; release builds reject --dev-url. Any other
 * argument stops parsing with an error, and a dev URL without an origin is refused.
 */
#include "options.h"

#include <cstdlib>
#include <string_view>

#include "url_pattern.h"

namespace quoril {

Result<Options> parse_options(int argc, char** argv) {
  Options o;
#ifndef NDEBUG
  if (const char* env = std::getenv("QUORIL_DEV_URL"); env != nullptr && *env != '\0') {
    o.dev_url = env;
  }
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--automation") {
      o.automation = true;
    } else if (arg == "--dev-url" && i + 1 < argc) {
#ifdef NDEBUG
      return Error{"--dev-url is only available in debug builds"};
#else
      o.dev_url = argv[++i];
#endif
    } else {
      return Error{"unknown argument: " + std::string(arg) +
                   " (known: --automation, --dev-url <url>)"};
    }
  }
  // Checked after the loop, so a value from QUORIL_DEV_URL is checked as well.
  if (!o.dev_url.empty() && origin_of(o.dev_url).empty()) {
    return Error{"--dev-url needs an absolute URL such as http://localhost:1420"};
  }
  return o;
}

}  // namespace quoril
