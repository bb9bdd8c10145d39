#pragma once

#include <string>
#include <string_view>

namespace quoril {

enum class HashStrength { Interactive, Minimal };

// The shortest password a user may choose, in characters (not bytes).
inline constexpr std::size_t kMinPasswordLength = 6;

// Slow salted password hashes (Argon2id through crypto_pwhash_str).
class PasswordHasher {
 public:
  explicit PasswordHasher(HashStrength strength);

  std::string hash(std::string_view password) const;
  bool verify(std::string_view stored_hash, std::string_view password) const;
  // Spends the same effort as verify() so an unknown account answers as slowly as a known one.
  void verify_nothing(std::string_view password) const;

 private:
  unsigned long long ops_;
  std::size_t mem_;
  std::string dummy_hash_;
};

}  // namespace quoril
