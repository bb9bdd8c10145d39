/*
 * Loads the service's RSA key and token secret from a directory, creating each on first start, and
 * decrypts client-encrypted data with the private key. load_or_create makes the directory
 * owner-only and writes each missing file through write_private_file. It then reads back whatever
 * is on disk, so instances sharing the directory end with the same keys even when another one's
 * write won. PEM encoding and parsing go through OpenSSL memory BIOs. decrypt base64-decodes,
 * requires a block of exactly the key's size and removes PKCS#1 v1.5 padding.
 */
#include "security/keys.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "security/random.hpp"

namespace quoril {
namespace fs = std::filesystem;
namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Written with mode 0600 so the secret is never readable by others, not even briefly, into a
// file of its own that is then linked under its name: instances starting together on shared
// storage never see half a key, and the first one linked wins.
void write_private_file(const fs::path& path, std::string_view content) {
  auto temporary = path;
  // The random suffix gives concurrent writers distinct temporaries, and O_EXCL makes open fail
  // rather than share one.
  temporary += "." + random_hex(8) + ".new";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw std::runtime_error("cannot create " + temporary.string());
  }
  std::size_t written = 0;
  while (written < content.size()) {
    auto n = ::write(fd, content.data() + written, content.size() - written);
    // A zero return is treated as failure too, so the loop cannot spin without progress.
    if (n <= 0) {
      ::close(fd);
      ::unlink(temporary.c_str());
      throw std::runtime_error("cannot write " + path.string());
    }
    written += static_cast<std::size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  // link, unlike rename, fails with EEXIST when the name is taken, so an existing file is never
  // replaced. That case counts as success because the caller reads back what is there. errno is
  // saved before unlink can overwrite it.
  int linked = ::link(temporary.c_str(), path.c_str());
  int error = errno;
  ::unlink(temporary.c_str());
  if (linked != 0 && error != EEXIST) {
    throw std::runtime_error("cannot create " + path.string());
  }
}

std::string bio_text(BIO* bio) {
  char* data = nullptr;
  // The pointer goes into the BIO's own buffer, which is not zero-terminated, so the returned
  // length is used and the bytes are copied before the BIO is freed.
  long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::shared_ptr<EVP_PKEY> generate_rsa() {
  // A 2048-bit key, so decrypt expects 256-byte blocks.
  EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048));
  if (!raw) {
    throw std::runtime_error("RSA key generation failed");
  }
  // EVP_PKEY_free is the deleter, so copies of ServiceKeys share one key that is freed with the
  // last of them.
  return {raw, EVP_PKEY_free};
}

std::string private_pem(EVP_PKEY* key) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  // Written unencrypted, with no cipher or passphrase; only the file's 0600 mode protects it.
  if (!PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)) {
    throw std::runtime_error("cannot encode the RSA private key");
  }
  return bio_text(bio.get());
}

std::string public_pem_of(EVP_PKEY* key) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!PEM_write_bio_PUBKEY(bio.get(), key)) {
    throw std::runtime_error("cannot encode the RSA public key");
  }
  return bio_text(bio.get());
}

std::shared_ptr<EVP_PKEY> parse_private(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  EVP_PKEY* raw = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
  if (!raw) {
    throw std::runtime_error("the stored RSA private key is unreadable");
  }
  return {raw, EVP_PKEY_free};
}

}  // namespace

ServiceKeys ServiceKeys::load_or_create(const fs::path& dir) {
  fs::create_directories(dir);
  // Replace, not add: a directory that already existed with wider permissions is narrowed to
  // owner-only too.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  const auto rsa_path = dir / "rsa_private.pem";
  const auto secret_path = dir / "token_secret";

  ServiceKeys keys;
  if (!fs::exists(rsa_path)) {
    auto key = generate_rsa();
    write_private_file(rsa_path, private_pem(key.get()));
  }
  // Read back even right after writing, since another instance's link may have won.
  keys.key_ = parse_private(read_file(rsa_path));
  keys.public_pem_ = public_pem_of(keys.key_.get());

  if (!fs::exists(secret_path)) {
    write_private_file(secret_path, random_bytes(32));
  }
  keys.token_secret_ = read_file(secret_path);
  // 32 bytes is what creation writes and the HMAC key size TokenService demands.
  if (keys.token_secret_.size() < 32) {
    throw std::runtime_error("the stored token secret is too short");
  }
  return keys;
}

std::optional<std::string> ServiceKeys::decrypt(std::string_view base64) const {
  if (base64.empty()) {
    return std::nullopt;  // an empty buffer has no data pointer to hand the decoder
  }
  std::vector<unsigned char> cipher(base64.size());
  std::size_t cipher_len = 0;
  // Standard base64 with padding; spaces and line breaks are skipped, so wrapped input decodes.
  // The length must equal the key size, 256 bytes for a 2048-bit key.
  if (sodium_base642bin(cipher.data(), cipher.size(), base64.data(), base64.size(), " \r\n",
                        &cipher_len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      cipher_len != static_cast<std::size_t>(EVP_PKEY_get_size(key_.get()))) {
    return std::nullopt;
  }
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new(key_.get(), nullptr), EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0) {
    return std::nullopt;
  }
  std::size_t plain_len = 0;
  // Called first with no output buffer to learn the largest possible plain text; the second call
  // sets plain_len to the real length, hence the resize.
  if (EVP_PKEY_decrypt(ctx.get(), nullptr, &plain_len, cipher.data(), cipher_len) <= 0) {
    return std::nullopt;
  }
  std::string plain(plain_len, '\0');
  if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &plain_len,
                       cipher.data(), cipher_len) <= 0) {
    return std::nullopt;
  }
  plain.resize(plain_len);
  return plain;
}

}  // namespace quoril
