#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "http/types.hpp"

namespace quoril {

// First and last byte (inclusive) of a satisfiable single range.
struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

enum class RangeCheck { Whole, Part, Unsatisfiable };

// Reads a Range header against a file of `size` bytes. Anything but one well-formed byte
// range (several ranges, other units, garbage) is answered with the whole file, as HTTP
// allows; a range that starts past the end cannot be satisfied.
RangeCheck parse_range(std::string_view header, std::uint64_t size, ByteRange& range);

// GET /files/<path>: stored pictures, sound and video under `root`. Names are checked
// before the disk is asked; media types are served inline with their own type, anything
// else only as a download. A Range request gets at most `max_part` bytes per reply (media
// players ask again for the rest), so seeking in a video does not fetch the whole file.
HttpResponse stored_file(const std::filesystem::path& root, std::string_view path,
                         std::string_view range_header, std::uint64_t max_part = 1024 * 1024);

}  // namespace quoril
