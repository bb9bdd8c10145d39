/*
 * Builds and checks the names of stored files: random media names, validation of request paths,
 * extensions, download headers, and cleaning of names that users supply. The functions are
 * independent and work on bytes. They treat text as UTF-8 only where a character must not be split
 * or must count once.
 */
#include "files/stored_names.hpp"

#include <algorithm>
#include <cctype>

#include "security/random.hpp"

namespace quoril {
namespace {

constexpr std::size_t kMaxSegments = 3;
constexpr std::size_t kMaxSegmentBytes = 128;
constexpr std::size_t kMaxNameBytes = 255;

bool segment_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

// The leading-dot rule refuses ".", ".." and hidden names, and the size rule caps each segment at
// 128 bytes.
bool is_segment(std::string_view segment) {
  return !segment.empty() && segment.size() <= kMaxSegmentBytes && segment.front() != '.' &&
         std::all_of(segment.begin(), segment.end(), segment_char);
}

// RFC 5987 attr-char: everything else is percent-encoded.
bool attr_char(unsigned char c) {
  return std::isalnum(c) ||
         std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Cuts `text` to at most `max` bytes without splitting a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t max) {
  if (text.size() <= max) {
    return text;
  }
  auto end = max;
  // Steps back over continuation bytes (10xxxxxx) to the lead byte of the character that would be
  // cut, so that character is dropped whole.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  return text.substr(0, end);
}

}  // namespace

std::string media_file_name(std::string_view extension, std::optional<PixelSize> size) {
  auto name = random_hex(16);
  if (size) {
    name += "_" + std::to_string(size->width) + "x" + std::to_string(size->height);
  }
  return name + "." + std::string(extension);
}

bool is_stored_file_path(std::string_view path) {
  std::size_t segments = 0;
  while (true) {
    auto slash = path.find('/');
    // substr(0, npos) takes the rest of the path, so the last segment is checked like the others;
    // "//" or a trailing slash yields an empty segment and fails, and "a/b/c/d" fails at its
    // fourth segment.
    if (!is_segment(path.substr(0, slash)) || ++segments > kMaxSegments) {
      return false;
    }
    if (slash == std::string_view::npos) {
      return true;
    }
    path.remove_prefix(slash + 1);
  }
}

std::string extension_of(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    return {};
  }
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

std::string attachment_disposition(std::string_view name) {
  std::string fallback;
  std::string encoded;
  for (unsigned char c : name) {
    bool plain = c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '/' && c != '%';
    // Continuation bytes are skipped, and a non-ASCII lead byte is not plain, so "报告.pdf" falls
    // back to "__.pdf".
    if ((c & 0xC0) != 0x80) {  // one stand-in per character, not per byte
      fallback.push_back(plain ? static_cast<char>(c) : '_');
    }
    if (attr_char(c)) {
      encoded.push_back(static_cast<char>(c));
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      // Each byte is encoded on its own, so the exact UTF-8 name survives; a space becomes %20.
      encoded += {'%', kHex[c >> 4], kHex[c & 0xF]};
    }
  }
  // An empty name leaves no fallback at all, and neither does a name made only of continuation
  // bytes.
  if (fallback.empty()) {
    fallback = "file";
  }
  return "attachment; filename=\"" + fallback + "\"; filename*=UTF-8''" + encoded;
}

std::string clean_file_name(std::string_view name) {
  auto cut = name.find_last_of("/\\");
  if (cut != std::string_view::npos) {
    name.remove_prefix(cut + 1);
  }
  std::string cleaned;
  for (unsigned char c : name) {
    // Only C0 controls and DEL are dropped; bytes from 0x80 up are kept, so UTF-8 passes through
    // unchanged.
    if (c >= 0x20 && c != 0x7f) {
      cleaned.push_back(static_cast<char>(c));
    }
  }
  auto first = cleaned.find_first_not_of(' ');
  auto last = cleaned.find_last_not_of(' ');
  if (first == std::string::npos) {
    return {};
  }
  cleaned = cleaned.substr(first, last - first + 1);
  // The trim happens before the 255-byte cut, so leading blanks do not use up the limit.
  return std::string(utf8_prefix(cleaned, kMaxNameBytes));
}

}  // namespace quoril
