/*
 * Reads minisign public keys and signatures, and verifies a file's BLAKE2b digest against them
 * with libsodium. A key or signature may come as the usual text file or as that file
 * Base64-encoded on one line. unwrap turns both into text, which lines_of splits into trimmed,
 * non-empty lines. FileHasher builds the digest piece by piece. verify_minisign then checks the
 * key id, the signature over the digest and the global signature over the trusted comment, and
 * trusted_comment_fields splits that comment into name:value pairs.
 */
#include "minisign.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quoril {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodium_ready() {
  // sodium_init runs once, on first use, and later calls return the stored outcome.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && blank(s.back()))
    s.remove_suffix(1);
  return s;
}

Result<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  // Base64 never decodes to more bytes than its input, so text.size() is enough room, and the
  // vector is shrunk to the decoded length afterwards.
  std::vector<std::uint8_t> out(text.size());
  std::size_t len = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return Error{"not valid Base64"};
  }
  out.resize(len);
  return out;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto line = trim(text.substr(0, end));
    if (!line.empty())
      lines.push_back(line);
    if (end == std::string_view::npos)
      break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Files are accepted as written or Base64-encoded whole (a manifest or a build setting
// carries them on one line).
Result<std::string> unwrap(std::string_view text) {
  text = trim(text);
  // Text that starts with the untrusted comment line or spans several lines is taken as written.
  // Anything else must be the whole file in Base64.
  if (text.substr(0, kUntrusted.size()) == kUntrusted || text.find('\n') != std::string_view::npos)
    return std::string(text);
  auto decoded = from_base64(text);
  if (!decoded)
    return decoded.error();
  return std::string(decoded.value().begin(), decoded.value().end());
}

}  // namespace

Result<MinisignKey> parse_minisign_key(std::string_view text) {
  std::string file(trim(text));
  std::string_view key_line = file;
  // The bare key line decodes to 42 bytes; anything else must be one of the file forms.
  auto bare = from_base64(file);
  if (!bare || bare.value().size() != 42) {
    auto unwrapped = unwrap(text);
    if (!unwrapped)
      return Error{"更新公钥格式错误"};
    file = std::move(unwrapped).value();
    const auto lines = lines_of(file);
    if (lines.size() != 2 || lines[0].substr(0, kUntrusted.size()) != kUntrusted)
      return Error{"更新公钥格式错误"};
    key_line = lines[1];
  }
  auto raw = from_base64(key_line);
  // Only the "Ed" algorithm tag is accepted for keys.
  if (!raw || raw.value().size() != 42 || raw.value()[0] != 'E' || raw.value()[1] != 'd')
    return Error{"更新公钥格式错误"};
  MinisignKey key;
  // The 42 bytes are a two-byte algorithm tag, an 8-byte key id at offset 2 and a 32-byte public
  // key at offset 10.
  std::copy_n(raw.value().begin() + 2, key.id.size(), key.id.begin());
  std::copy_n(raw.value().begin() + 10, key.key.size(), key.key.begin());
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  auto file = unwrap(text);
  if (!file)
    return Error{"更新签名格式错误"};
  const auto lines = lines_of(file.value());
  // The file must have exactly four non-blank lines: untrusted comment, signature, trusted comment
  // and global signature.
  if (lines.size() != 4 || lines[0].substr(0, kUntrusted.size()) != kUntrusted ||
      lines[2].substr(0, kTrusted.size()) != kTrusted) {
    return Error{"更新签名格式错误"};
  }
  auto sig = from_base64(lines[1]);
  auto global = from_base64(lines[3]);
  // The 74 bytes are a two-byte tag, the 8-byte key id and a 64-byte signature.
  if (!sig || sig.value().size() != 74 || !global || global.value().size() != crypto_sign_BYTES)
    return Error{"更新签名格式错误"};
  const auto& s = sig.value();
  // "ED" marks a signature over the file's BLAKE2b digest, which is what FileHasher produces. The
  // "Ed" form over the raw file bytes is refused.
  if (s[0] != 'E' || s[1] != 'D')
    return Error{"更新签名使用了不支持的算法（需要 minisign 默认的预哈希签名）"};
  MinisignSignature out;
  std::copy_n(s.begin() + 2, out.key_id.size(), out.key_id.begin());
  std::copy_n(s.begin() + 10, out.signature.size(), out.signature.begin());
  out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::copy_n(global.value().begin(), out.global_signature.size(), out.global_signature.begin());
  return out;
}

Result<bool> verify_minisign(const MinisignKey& key, const MinisignSignature& sig,
                             const FileDigest& digest) {
  if (!sodium_ready())
    return Error{"无法初始化签名校验"};
  // Comparing ids first gives a clear message for a build signed with another key, before any
  // cryptographic check.
  if (key.id != sig.key_id)
    return Error{"更新包不是用受信任的密钥签名的"};
  if (crypto_sign_verify_detached(sig.signature.data(), digest.data(), digest.size(),
                                  key.key.data()) != 0) {
    return Error{"更新包签名校验失败，文件可能已被篡改"};
  }
  // The trusted comment is covered by the global signature, over the signature and the text.
  std::vector<std::uint8_t> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    return Error{"更新签名的可信注释校验失败"};
  }
  return true;
}

std::map<std::string, std::string, std::less<>> trusted_comment_fields(std::string_view comment) {
  std::map<std::string, std::string, std::less<>> fields;
  while (!comment.empty()) {
    // Tokens are split on spaces and tabs. Tokens without a colon are dropped, the first colon
    // divides name from value, and a repeated name keeps its first value. For example,
    // "file:app.tar.gz hashed" gives {file: "app.tar.gz"}.
    const auto end = comment.find_first_of(" \t");
    const auto token = comment.substr(0, end);
    const auto colon = token.find(':');
    if (colon != std::string_view::npos)
      fields.emplace(std::string(token.substr(0, colon)), std::string(token.substr(colon + 1)));
    if (end == std::string_view::npos)
      break;
    comment.remove_prefix(end + 1);
  }
  return fields;
}

FileHasher::FileHasher() {
  // This is called so that libsodium is initialized before any hashing; its result is not checked
  // here.
  sodium_ready();
  // Hashing uses no key and the largest BLAKE2b output length.
  crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_blake2b_BYTES_MAX);
}

void FileHasher::update(std::string_view bytes) {
  crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()),
                            bytes.size());
}

FileDigest FileHasher::finish() {
  FileDigest digest{};
  crypto_generichash_final(&state_, digest.data(), digest.size());
  return digest;
}

}  // namespace quoril
