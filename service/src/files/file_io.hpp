#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quoril {

// Plain file operations for stored files; each throws std::system_error when the disk fails.
// Whatever is written is on the disk (fsync) before the call returns: a stored file that was
// acknowledged survives a crash.

// Up to `length` bytes of `file` from `offset`.
std::string read_range(const std::filesystem::path& file, std::uint64_t offset,
                       std::uint64_t length);

// Copies `length` bytes of `from`, starting at `offset`, to the end of `to` (created when
// missing), whose size is first set to `keep_size`: bytes a crash left behind after the last
// acknowledged write are dropped.
void append_range(const std::filesystem::path& from, std::uint64_t offset, std::uint64_t length,
                  const std::filesystem::path& to, std::uint64_t keep_size);

// Creates `to` (which must not exist) from `length` bytes of `from` at `offset`.
void copy_range_new(const std::filesystem::path& from, std::uint64_t offset, std::uint64_t length,
                    const std::filesystem::path& to);

// Writes `bytes` as a new file `to` under a temporary name, then renames it into place.
void write_file(const std::filesystem::path& to, std::string_view bytes);

}  // namespace quoril
