#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "result.h"

namespace quoril {

using Json = nlohmann::json;

// Typed reading of a command's JSON arguments. The page may send anything, so a value of the
// wrong type becomes an error reply that names the argument instead of an exception thrown
// out of a handler. Supported types: std::string, bool, int and Json::array_t.
template <typename T>
Result<T> arg(const Json& args, const char* name);

// Like arg(), but an absent or null argument (or no argument object at all) gives `fallback`.
template <typename T>
Result<T> optional_arg(const Json& args, const char* name, T fallback);

// The string argument `name`; kept as the short form most handlers use.
inline Result<std::string> string_arg(const Json& args, const char* name) {
  return arg<std::string>(args, name);
}

}  // namespace quoril
