/*
 * Argon2id password hashing through libsodium's crypto_pwhash_str, with limits fixed at
 * construction: the interactive presets, or libsodium's minimums for Minimal. The constructor also
 * hashes a random string once, so verify_nothing has a real hash of equal cost to check against.
 */
#include "security/password.hpp"

#include <sodium.h>

#include <stdexcept>

#include "security/random.hpp"

namespace quoril {

PasswordHasher::PasswordHasher(HashStrength strength)
    : ops_(strength == HashStrength::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE
                                                 : crypto_pwhash_OPSLIMIT_MIN),
      mem_(strength == HashStrength::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE
                                                 : crypto_pwhash_MEMLIMIT_MIN) {
  // Made with the same ops_ and mem_, so verifying against it costs what a real verify does.
  dummy_hash_ = hash(random_hex(16));
}

std::string PasswordHasher::hash(std::string_view password) const {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), ops_, mem_) != 0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  // The zero-terminated result carries the salt and limits, which is why verify needs neither.
  return out;
}

bool PasswordHasher::verify(std::string_view stored_hash, std::string_view password) const {
  // Copied because crypto_pwhash_str_verify reads a zero-terminated string, which a string_view
  // does not promise.
  std::string hash_text(stored_hash);
  return crypto_pwhash_str_verify(hash_text.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verify_nothing(std::string_view password) const {
  (void)verify(dummy_hash_, password);
}

}  // namespace quoril
