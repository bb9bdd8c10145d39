/*
 * Pulls the service, release-host and emoticon URLs out of settings.js text by scanning for keys
 * instead of running the script. string_value finds a key standing as a whole name, then an
 * optional closing quote, a colon and a quoted literal, and returns the literal's contents.
 * settings_origins starts from the local default and overrides it with what is found.
 */
#include "settings_origins.h"

#include <string>

namespace quoril {
namespace {

// The interface's own fallback when settings.js names no service (ui/core/settings.ts).
constexpr std::string_view kDefaultApiBaseUrl = "http://127.0.0.1:9503";

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

// The first string literal assigned to `key` (key: "value", "key": 'value', key: `value`).
std::optional<std::string> string_value(std::string_view text, std::string_view key) {
  // Each miss restarts the search one character past the last hit, so an earlier use of the name
  // without a colon and literal after it is skipped.
  for (auto at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    // A whole name only: apiBaseUrl must not match xapiBaseUrl.
    if (at > 0 && is_name_char(text[at - 1])) {
      continue;
    }
    auto pos = at + key.size();
    // Skips the closing quote of a quoted key, as in "apiBaseUrl": or 'apiBaseUrl':.
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
      ++pos;
    }
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) {
      ++pos;
    }
    if (pos >= text.size() || text[pos] != ':') {
      continue;
    }
    ++pos;
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) {
      ++pos;
    }
    if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\'' && text[pos] != '`')) {
      continue;
    }
    const char quote = text[pos];
    auto end = text.find(quote, pos + 1);
    // An unterminated literal ends the search with no value instead of trying later occurrences.
    if (end == std::string_view::npos) {
      return std::nullopt;
    }
    return std::string(text.substr(pos + 1, end - pos - 1));
  }
  return std::nullopt;
}

}  // namespace

InterfaceOrigins settings_origins(std::optional<std::string_view> settings_js) {
  InterfaceOrigins origins{std::string(kDefaultApiBaseUrl), {}, {}};
  if (!settings_js) {
    return origins;
  }
  // An empty apiBaseUrl keeps the local default, while the other two become empty strings when
  // absent.
  if (auto api = string_value(*settings_js, "apiBaseUrl"); api && !api->empty()) {
    origins.api_base_url = std::move(*api);
  }
  origins.release_host_url = string_value(*settings_js, "releaseHostUrl").value_or("");
  origins.emoticon_base_url = string_value(*settings_js, "emoticonBaseUrl").value_or("");
  return origins;
}

}  // namespace quoril
