/*
 * Splits a request target at '?' and reads query parameters as written, without percent-decoding.
 */
#include "http/request_target.hpp"

namespace quoril {

RequestTarget split_target(std::string_view target) {
  auto question = target.find('?');
  if (question == std::string_view::npos) {
    return {std::string(target), {}};
  }
  return {std::string(target.substr(0, question)), std::string(target.substr(question + 1))};
}

std::string query_value(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    auto amp = query.find('&');
    auto pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    auto eq = pair.find('=');
    // The first pair whose key matches exactly wins: key "a" matches "a=1" but not "ab=1".
    if (pair.substr(0, eq) == key) {
      // A bare key with no '=' yields empty text, the same as an absent key.
      return eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1));
    }
  }
  return {};
}

}  // namespace quoril
