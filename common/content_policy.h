#pragma once

#include <string>
#include <string_view>

namespace quoril {

// Where the interface reaches beyond its own origin: the deployment's settings as
// settings.js hands them to the page.
struct InterfaceOrigins {
  std::string api_base_url;       // the messaging service: API, socket, stored files, avatars
  std::string release_host_url;   // release notes and update manifests
  std::string emoticon_base_url;  // pictures of the system emoticons
};

// "scheme://host[:port]" of an http(s) address, scheme and host lower-cased; empty for
// anything else (other schemes, blanks, quotes or semicolons that would break the policy).
std::string web_origin(std::string_view url);

// The Content-Security-Policy of the interface's pages: scripts only from the page's own
// origin (no inline script, no eval), no plugins, no <base>, no framing by others; network
// only to the page itself and the origins above (the service also by its socket scheme).
// Inline styles stay allowed: the component library writes its styles at run time.
std::string interface_content_policy(const InterfaceOrigins& origins);

}  // namespace quoril
