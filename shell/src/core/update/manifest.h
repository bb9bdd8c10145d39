#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "result.h"

namespace quoril {

// What the release host publishes at {release host}/downloads/{target}-{arch}/latest.json:
//   { "version": "0.2.0", "pub_date": "2026-01-01T00:00:00Z", "notes": "…",
//     "platforms": { "linux-x86_64": { "url": "…", "signature": "…", "size": 123 } } }
// `signature` is the minisign signature file of the build (as written or Base64-encoded);
// `size` is the build's exact length in bytes.
struct UpdateManifest {
  std::string version;
  std::string date;
  std::string notes;
  std::string url;
  std::string signature;
  std::uint64_t size = 0;
};

// Largest build the updater will fetch, whatever a manifest claims.
inline constexpr std::uint64_t kMaxUpdateSize = 1ull << 30;

// Reads the manifest for one platform key ("linux-x86_64").
Result<UpdateManifest> parse_update_manifest(std::string_view text, std::string_view platform);

// The last path segment of a URL (without query or fragment): the file the signature names.
std::string url_file_name(std::string_view url);

}  // namespace quoril
