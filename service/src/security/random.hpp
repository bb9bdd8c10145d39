#pragma once

#include <cstdint>
#include <string>

namespace quoril {

// Cryptographically random helpers (libsodium); sodium_init() runs on first use.
std::string random_hex(std::size_t bytes);
std::uint32_t random_below(std::uint32_t upper_bound);
std::string random_bytes(std::size_t count);

}  // namespace quoril
