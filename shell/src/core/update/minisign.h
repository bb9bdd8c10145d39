#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "result.h"

namespace quoril {

// A minisign public key: the key id and the Ed25519 key it names.
struct MinisignKey {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> key{};
};

// A minisign signature file: the signature of the file's BLAKE2b-512 digest and the trusted
// comment, which the global signature binds to that signature.
struct MinisignSignature {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, crypto_sign_BYTES> global_signature{};
};

using FileDigest = std::array<std::uint8_t, crypto_generichash_blake2b_BYTES_MAX>;

// Accepts the two-line public key file, its Base64 encoding (how the build setting holds it)
// or the bare key line.
Result<MinisignKey> parse_minisign_key(std::string_view text);

// Accepts the four-line signature file or its Base64 encoding.
Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// Checks the signature of a file, given its digest, and the trusted comment. Only the hashed
// form (what minisign writes by default) is accepted: the file is hashed as it streams to disk.
Result<bool> verify_minisign(const MinisignKey& key, const MinisignSignature& sig,
                             const FileDigest& digest);

// "key:value" pairs of a trusted comment, separated by blanks or tabs.
std::map<std::string, std::string, std::less<>> trusted_comment_fields(std::string_view comment);

// Streams a file through BLAKE2b-512, the digest minisign signs.
class FileHasher {
 public:
  FileHasher();
  void update(std::string_view bytes);
  FileDigest finish();

 private:
  crypto_generichash_state state_;
};

}  // namespace quoril
