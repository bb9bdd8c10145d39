#pragma once

#include <string>

#include "result.h"

namespace quoril {

struct Options {
  // Lets WebKitWebDriver drive the window (the driver passes this flag itself).
  bool automation = false;
  // Load the interface from a development server instead of the embedded files.
  std::string dev_url;
  // Another release host manifest and key for the updater (tests sign their own builds).
  std::string updater_endpoint;
  std::string updater_pubkey;
  // Print the version and exit.
  bool version = false;
};

// What the command line may switch on. Remote control of the window and loading a page from
// elsewhere are for developing and testing only: a shipped build must not hand the window and
// its commands to whoever can start the program with a flag.
struct BuildFeatures {
  bool automation = false;
  bool dev_url = false;
  bool updater_override = false;
};

#ifdef NDEBUG
inline constexpr BuildFeatures kBuildFeatures{};
#else
inline constexpr BuildFeatures kBuildFeatures{
    .automation = true, .dev_url = true, .updater_override = true};
#endif

// `dev_url_env` is QUORIL_DEV_URL, which counts only where --dev-url would.
Result<Options> parse_options(int argc, const char* const* argv, const char* dev_url_env,
                              BuildFeatures features = kBuildFeatures);

}  // namespace quoril
