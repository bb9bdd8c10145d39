/*
 * Turns a URL path into a file on disk and tells the browser how to read it. resolve_static
 * percent-decodes the path, rebuilds it one segment at a time while refusing "..", backslashes and
 * NUL bytes, then canonicalizes the root and the file and keeps the file only if it still lies
 * under the root and is a regular file. content_type_for adds a UTF-8 charset to text types, and
 * looks_like_asset tells a file request from a page route.
 */
#include "http/static_files.hpp"

#include <system_error>

#include "content_type.h"

namespace quoril {
namespace fs = std::filesystem;
namespace {

// Returns nothing for a cut-off or non-hex escape such as "%4" or "%zz". Decoding runs before the
// path is split, so "%2e%2e" arrives at the segment check as ".." and "%2F" becomes a real
// separator.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // An escape needs two more characters: for "a%4" the '%' is at index 1, 1 + 2 = 3 is not below
    // the size 3, so the text is refused.
    if (i + 2 >= text.size()) {
      return std::nullopt;
    }
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') {
        return c - '0';
      }
      if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
      }
      if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
      }
      return -1;
    };
    int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
    if (hi < 0 || lo < 0) {
      return std::nullopt;
    }
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

// Compares whole path components, not characters, so "/srv/files2/x" is not inside "/srv/files".
// Both paths must already be canonical for this to mean anything.
bool inside(const fs::path& root, const fs::path& candidate) {
  auto root_it = root.begin();
  auto it = candidate.begin();
  for (; root_it != root.end(); ++root_it, ++it) {
    if (it == candidate.end() || *it != *root_it) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<fs::path> resolve_static(const fs::path& root, std::string_view url_path) {
  auto decoded = percent_decode(url_path);
  if (!decoded || decoded->empty() || decoded->front() != '/') {
    return std::nullopt;
  }
  fs::path relative;
  std::string_view rest = *decoded;
  while (!rest.empty()) {
    auto slash = rest.find('/');
    auto segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    // Empty segments from "//" or a trailing slash, and ".", add nothing, so "/a//./b" becomes
    // "a/b".
    if (segment.empty() || segment == ".") {
      continue;
    }
    if (segment == ".." || segment.find('\\') != std::string_view::npos ||
        segment.find('\0') != std::string_view::npos) {
      return std::nullopt;
    }
    relative /= std::string(segment);
  }
  // A path such as "/" or "/./" names the root directory itself, which is never served.
  if (relative.empty()) {
    return std::nullopt;
  }
  std::error_code ec;
  // The root is canonicalized too, so a root given through a symlink or with ".." still prefixes
  // the canonical file path checked below.
  auto canonical_root = fs::canonical(root, ec);
  if (ec) {
    return std::nullopt;
  }
  // canonical fails for a file that does not exist, and follows symlinks, so a link leading out of
  // the root yields a path that fails the inside check.
  auto file = fs::canonical(canonical_root / relative, ec);
  if (ec || !inside(canonical_root, file) || !fs::is_regular_file(file, ec)) {
    return std::nullopt;
  }
  return file;
}

std::string content_type_for(const fs::path& file) {
  const auto name = file.filename().string();
  std::string type(quoril::content_type_for(std::string_view(name)));
  // Text the browser must not guess the encoding of: the interface and its sources are UTF-8.
  if (type.starts_with("text/") || type == "application/json") {
    type += "; charset=utf-8";
  }
  return type;
}

// Only the last segment counts: "/v1.2/page" is false. With no slash, rfind gives npos and npos +
// 1 wraps to 0, so the whole text is checked.
bool looks_like_asset(std::string_view url_path) {
  auto last = url_path.substr(url_path.rfind('/') + 1);
  return last.find('.') != std::string_view::npos;
}

}  // namespace quoril
