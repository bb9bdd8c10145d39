#pragma once

#include <string>

#include "result.h"

namespace quoril {

struct Options {
  // Lets WebKitWebDriver drive the window (the driver passes this flag itself).
  bool automation = false;
  // Debug builds only: load the interface from a development server instead.
  std::string dev_url;
};

Result<Options> parse_options(int argc, char** argv);

}  // namespace quoril
