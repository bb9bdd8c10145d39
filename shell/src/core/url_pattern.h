#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quoril {

// Glob match where '*' stands for any run of characters (slashes included).
bool glob_match(std::string_view pattern, std::string_view text);

// True when the URL is well formed enough to hand to the desktop and matches a pattern.
bool url_matches_any(const std::vector<std::string>& patterns, std::string_view url);

// True when `url` lies on `origin` ("scheme://host[:port]"): equal to it or followed by '/',
// '?' or '#'. Guards against look-alike hosts such as "quoril://app.evil".
bool url_has_origin(std::string_view url, std::string_view origin);

// "scheme://authority" of an absolute URL, or empty when it has none.
std::string origin_of(std::string_view url);

}  // namespace quoril
