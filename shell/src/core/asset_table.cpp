/*
 * Serves the interface files embedded as one brotli-compressed blob, described by entries holding
 * a path, offset, compressed size and raw size. find binary-searches the entries by path, resolve
 * maps a request path to an entry with a start-page fallback, and load decompresses an entry's
 * bytes. validate checks every range and the start page before any of this is used.
 */
#include "asset_table.h"

#include <brotli/decode.h>

#include <algorithm>

#include "content_type.h"

namespace quoril {
namespace {

constexpr std::string_view kStartPage = "/index.html";

// "/app.js?v=1#top" becomes "/app.js".
std::string_view strip_query(std::string_view path) {
  const auto cut = path.find_first_of("?#");
  return cut == std::string_view::npos ? path : path.substr(0, cut);
}

// Only the last path segment counts, so "/v1.2/chat" has no extension.
bool has_extension(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.find('.') != std::string_view::npos;
}

}  // namespace

Result<bool> AssetTable::validate() const {
  for (const auto& e : entries_) {
    // Every entry's byte range must lie inside the blob before load slices it.
    if (static_cast<std::size_t>(e.offset) + e.size > blob_.size()) {
      return Error{std::string("embedded file out of range: ") + e.path};
    }
  }
  if (find(kStartPage) == nullptr)
    return Error{"embedded interface has no index.html"};
  return true;
}

const AssetEntry* AssetTable::find(std::string_view path) const {
  // lower_bound requires entries_ to be sorted by path.
  const auto it = std::lower_bound(
      entries_.begin(), entries_.end(), path,
      [](const AssetEntry& e, std::string_view p) { return std::string_view(e.path) < p; });
  if (it == entries_.end() || std::string_view(it->path) != path)
    return nullptr;
  return &*it;
}

const AssetEntry* AssetTable::resolve(std::string_view request_path) const {
  auto path = strip_query(request_path);
  if (path.empty() || path == "/")
    return find(kStartPage);
  if (const auto* exact = find(path))
    return exact;
  // Extensionless paths such as "/chat/42" fall back to the start page, while a missing
  // "/logo.png" yields null.
  return has_extension(path) ? nullptr : find(kStartPage);
}

Result<Asset> AssetTable::load(const AssetEntry& entry) const {
  auto body = brotli_decode(blob_.subspan(entry.offset, entry.size), entry.raw_size);
  if (!body)
    return body.error();
  return Asset{entry.path, content_type_for(entry.path), std::move(body).value()};
}

Result<std::string> brotli_decode(std::span<const unsigned char> data, std::size_t raw_size) {
  // The buffer is sized to the recorded raw size, and decoded goes in as that capacity and comes
  // back as the bytes written; any other count is treated as corruption.
  std::string out(raw_size, '\0');
  std::size_t decoded = raw_size;
  const auto status = BrotliDecoderDecompress(data.size(), data.data(), &decoded,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != raw_size) {
    return Error{"embedded file is corrupt"};
  }
  return out;
}

}  // namespace quoril
