/*
 * Random bytes, hex strings and bounded integers from libsodium, each making sure sodium_init has
 * run first.
 */
#include "security/random.hpp"

#include <sodium.h>

#include <stdexcept>

namespace quoril {
namespace {

void ensure_sodium() {
  // A function-local static, so sodium_init runs once even across threads; a failure is remembered
  // and every later call throws.
  static const bool ready = sodium_init() >= 0;
  if (!ready) {
    throw std::runtime_error("libsodium failed to initialise");
  }
}

}  // namespace

std::string random_bytes(std::size_t count) {
  ensure_sodium();
  std::string out(count, '\0');
  randombytes_buf(out.data(), out.size());
  return out;
}

std::string random_hex(std::size_t bytes) {
  auto raw = random_bytes(bytes);
  // Two hex digits per byte plus the zero sodium_bin2hex writes, removed by pop_back: 8 bytes give
  // 16 characters.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                 raw.size());
  hex.pop_back();
  return hex;
}

std::uint32_t random_below(std::uint32_t upper_bound) {
  ensure_sodium();
  // randombytes_uniform gives a value in [0, upper_bound) without modulo bias.
  return randombytes_uniform(upper_bound);
}

}  // namespace quoril
