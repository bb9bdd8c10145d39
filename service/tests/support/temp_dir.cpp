/*
 * Creates a uniquely named directory with mkdtemp, which fills in the XXXXXX suffix in place, and
 * returns its path.
 */
#include "temp_dir.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace quoril::test {

std::filesystem::path make_temp_dir(std::string_view name) {
  auto pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    throw std::runtime_error("cannot make a temporary directory " + pattern);
  }
  return pattern;
}

}  // namespace quoril::test
