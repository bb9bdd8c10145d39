#pragma once

#include <optional>
#include <string_view>

namespace quoril {

enum class MediaKind { Image, Video, Audio };

// A kind of file the media upload accepts, with the extension it is stored under and the
// type it is served with.
struct MediaType {
  MediaKind kind;
  std::string_view extension;
  std::string_view mime;
};

// How many leading bytes media_type_of needs to decide.
inline constexpr std::size_t kSniffBytes = 16;

// The media type the leading bytes of a file show, whatever the file was called; nothing
// for anything else (markup, scripts, archives, SVG...).
std::optional<MediaType> media_type_of(std::string_view head);

// The media type stored files with this extension have; nothing for other extensions.
std::optional<MediaType> media_type_for_extension(std::string_view extension);

}  // namespace quoril
