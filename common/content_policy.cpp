#include "content_policy.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace quoril {
namespace {

// Each byte goes to tolower as an unsigned char, so bytes above 127 are never passed to it as
// negative values.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A host or host:port as a policy source may carry it: letters, digits, dots, hyphens,
// a bracketed IPv6 literal and a port. Anything else could end the directive or add one.
bool plain_authority(std::string_view authority) {
  return !authority.empty() && std::all_of(authority.begin(), authority.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
  });
}

void add_source(std::vector<std::string>& sources, std::string source) {
  // An empty string is how web_origin and socket_origin report a refusal, so skipping it drops
  // that setting. The duplicate check keeps an origin shared by two settings from being listed
  // twice.
  if (!source.empty() && std::find(sources.begin(), sources.end(), source) == sources.end()) {
    sources.push_back(std::move(source));
  }
}

std::string directive(std::string_view name, const std::vector<std::string>& sources) {
  std::string out(name);
  for (const auto& source : sources) {
    out += ' ';
    out += source;
  }
  return out;
}

// The socket of an http(s) service lives on the same host under ws(s).
std::string socket_origin(const std::string& origin) {
  if (origin.starts_with("https://")) {
    return "wss://" + origin.substr(8);
  }
  if (origin.starts_with("http://")) {
    return "ws://" + origin.substr(7);
  }
  return {};
}

}  // namespace

std::string web_origin(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) {
    return {};
  }
  auto scheme = lower(url.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") {
    return {};
  }
  auto rest = url.substr(scheme_end + 3);
  auto authority = rest.substr(0, rest.find_first_of("/?#"));
  // An authority holding '@' carries user information, so the address is refused.
  if (authority.find('@') != std::string_view::npos || !plain_authority(authority)) {
    return {};
  }
  return scheme + "://" + lower(authority);
}

std::string interface_content_policy(const InterfaceOrigins& origins) {
  auto api = web_origin(origins.api_base_url);
  const std::vector<std::string> self{"'self'"};
  std::vector<std::string> images{"'self'", "data:", "blob:"};
  add_source(images, api);
  add_source(images, web_origin(origins.emoticon_base_url));
  std::vector<std::string> media{"'self'", "data:", "blob:"};
  add_source(media, api);
  std::vector<std::string> connect{"'self'"};
  add_source(connect, api);
  // When the API URL was refused, api is empty, socket_origin also returns empty, and no socket
  // source is added.
  add_source(connect, socket_origin(api));
  add_source(connect, web_origin(origins.release_host_url));

  const std::vector<std::string> policy{
      directive("default-src", self),
      directive("script-src", self),
      directive("object-src", {"'none'"}),
      directive("base-uri", {"'none'"}),
      directive("frame-ancestors", {"'none'"}),
      directive("style-src", {"'self'", "'unsafe-inline'"}),
      directive("img-src", images),
      directive("media-src", media),
      directive("font-src", {"'self'", "data:"}),
      directive("connect-src", connect),
      directive("worker-src", {"'self'", "blob:"}),
  };
  std::string out;
  for (const auto& part : policy) {
    if (!out.empty()) {
      out += "; ";
    }
    out += part;
  }
  return out;
}

}  // namespace quoril
