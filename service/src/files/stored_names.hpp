#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quoril {

struct PixelSize {
  int width = 0;
  int height = 0;
};

// The name a new media file is stored under in files/media/: random, with the picture's
// natural size as "_WxH" when known (views take their box size from the address), and the
// extension of its sniffed type: "3f9c…e1_1280x720.png".
std::string media_file_name(std::string_view extension, std::optional<PixelSize> size);

// True for a path below /files/ (without that prefix) that the service could have made:
// at most three segments of letters, digits, '_', '-' and '.', none starting with '.'.
// Anything else (encoded characters, "..", empty segments) is refused before the disk is
// asked.
bool is_stored_file_path(std::string_view path);

// The last '.'-separated part of a file name, in lower case; empty when there is none.
std::string extension_of(std::string_view name);

// A Content-Disposition value that downloads the file under `name`: a plain ASCII fallback
// for old clients and the exact UTF-8 name as RFC 5987 `filename*`. Quotes, backslashes,
// control characters and path separators never reach the header as they are.
std::string attachment_disposition(std::string_view name);

// A name a user gave a file, made safe to keep: only its last path segment, control
// characters removed, blanks trimmed, at most 255 bytes of whole UTF-8 characters.
std::string clean_file_name(std::string_view name);

}  // namespace quoril
