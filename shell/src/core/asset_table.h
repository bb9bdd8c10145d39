#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace quoril {

// One embedded file: its URL path and where its Brotli stream sits in the blob.
struct AssetEntry {
  const char* path;
  std::uint32_t offset;
  std::uint32_t size;
  std::uint32_t raw_size;
};

struct Asset {
  std::string path;
  std::string_view content_type;
  std::string body;
};

// Read-only view over the interface files compiled into the executable. Entries are sorted
// by path (the generator guarantees it) so lookups are a binary search.
class AssetTable {
 public:
  AssetTable(std::span<const AssetEntry> entries, std::span<const unsigned char> blob)
      : entries_(entries), blob_(blob) {}

  // Checks that every entry lies inside the blob and that there is a start page.
  Result<bool> validate() const;

  const AssetEntry* find(std::string_view path) const;

  // Maps a request path to the file to serve: "/" and extension-less routes of the
  // interface's history-mode router get the start page; other misses are not found.
  const AssetEntry* resolve(std::string_view request_path) const;

  Result<Asset> load(const AssetEntry& entry) const;

  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  std::span<const AssetEntry> entries_;
  std::span<const unsigned char> blob_;
};

// Brotli-decodes a stream whose decoded size is known in advance.
Result<std::string> brotli_decode(std::span<const unsigned char> data, std::size_t raw_size);

}  // namespace quoril
