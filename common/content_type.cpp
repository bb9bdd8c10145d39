/*
 * Maps a served path to a MIME type by its extension. It takes the name after the last '/', then
 * the text after that name's last '.', lower-cases it and scans a fixed table of 28 entries. A
 * name with no dot, or an unknown extension, gives application/octet-stream. The returned views
 * point at string literals, so they stay valid after the call.
 */
#include "content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace quoril {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 28> kTypes{{
    {"html", "text/html"},        {"htm", "text/html"},
    {"js", "text/javascript"},    {"mjs", "text/javascript"},
    {"css", "text/css"},          {"json", "application/json"},
    {"map", "application/json"},  {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},     {"png", "image/png"},
    {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},         {"webp", "image/webp"},
    {"ico", "image/x-icon"},      {"woff", "font/woff"},
    {"woff2", "font/woff2"},      {"ttf", "font/ttf"},
    {"otf", "font/otf"},          {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},         {"ogg", "audio/ogg"},
    {"mp4", "video/mp4"},         {"webm", "video/webm"},
    {"wasm", "application/wasm"}, {"txt", "text/plain"},
    {"xml", "application/xml"},   {"sig", "text/plain"},
}};

}  // namespace

std::string_view content_type_for(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only the final name is searched, so in "v1.2/readme" the dot of the directory is ignored.
  // "a.tar.GZ" gives "gz", and a trailing dot gives an empty extension, which no entry matches.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos)
    return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [e, type] : kTypes) {
    if (e == ext)
      return type;
  }
  return "application/octet-stream";
}

}  // namespace quoril
