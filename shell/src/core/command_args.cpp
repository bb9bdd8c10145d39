/*
 * Implements typed argument reading. find() picks out a non-null member of the argument object,
 * and ArgType<T>::fits checks its JSON kind before any get<T>() runs. convert() turns a mismatch
 * into an error that names the argument and the expected kind. arg() reports an absent value as
 * missing, while optional_arg() gives the fallback instead. Both are explicitly instantiated for
 * the four supported types only, so another T does not link.
 */
#include "command_args.h"

#include <cstdint>
#include <limits>

namespace quoril {
namespace {

template <typename T>
struct ArgType;

template <>
struct ArgType<std::string> {
  static constexpr const char* kName = "a string";
  static bool fits(const Json& j) { return j.is_string(); }
};

template <>
struct ArgType<bool> {
  static constexpr const char* kName = "a boolean";
  static bool fits(const Json& j) { return j.is_boolean(); }
};

template <>
struct ArgType<int> {
  static constexpr const char* kName = "an integer";
  // get<int>() would silently wrap a larger number into some other resource id or status.
  static bool fits(const Json& j) {
    // Non-negative JSON integers are held as unsigned and take this branch; for example 3000000000
    // is above the int maximum of 2147483647 and is refused.
    if (j.is_number_unsigned())
      return j.get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<int>::max()};
    // A float such as 1.5 is neither kind of integer, so it is rejected here instead of being
    // truncated by get<int>().
    if (!j.is_number_integer())
      return false;
    const auto v = j.get<std::int64_t>();
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
  }
};

template <>
struct ArgType<Json::array_t> {
  static constexpr const char* kName = "a list";
  static bool fits(const Json& j) { return j.is_array(); }
};

const Json* find(const Json& args, const char* name) {
  // An argument value that is not an object, such as an array or null, makes every name absent.
  if (!args.is_object())
    return nullptr;
  const auto it = args.find(name);
  // A JSON null counts as absent, so optional_arg falls back to its default and arg reports the
  // argument as missing.
  return it == args.end() || it->is_null() ? nullptr : &*it;
}

template <typename T>
Result<T> convert(const Json& value, const char* name) {
  if (!ArgType<T>::fits(value)) {
    return Error{std::string("argument '") + name + "' must be " + ArgType<T>::kName};
  }
  return value.get<T>();
}

}  // namespace

template <typename T>
Result<T> arg(const Json& args, const char* name) {
  const Json* value = find(args, name);
  if (value == nullptr) {
    return Error{std::string("missing argument '") + name + "' (" + ArgType<T>::kName + ")"};
  }
  return convert<T>(*value, name);
}

template <typename T>
Result<T> optional_arg(const Json& args, const char* name, T fallback) {
  const Json* value = find(args, name);
  return value == nullptr ? Result<T>(std::move(fallback)) : convert<T>(*value, name);
}

template Result<std::string> arg(const Json&, const char*);
template Result<bool> arg(const Json&, const char*);
template Result<int> arg(const Json&, const char*);
template Result<Json::array_t> arg(const Json&, const char*);
template Result<std::string> optional_arg(const Json&, const char*, std::string);
template Result<bool> optional_arg(const Json&, const char*, bool);
template Result<int> optional_arg(const Json&, const char*, int);
template Result<Json::array_t> optional_arg(const Json&, const char*, Json::array_t);

}  // namespace quoril
