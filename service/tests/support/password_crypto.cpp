/*
 * Encrypts a password under an RSA public key given as PEM, with PKCS#1 v1.5 padding, and returns
 * standard Base64. Each OpenSSL object is freed by its unique_ptr on every path, including throws.
 */
#include "password_crypto.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace quoril::test {

std::string encrypt_password(const std::string& public_pem, const std::string& password) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(public_pem.data(), static_cast<int>(public_pem.size())), BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  if (!key) {
    throw std::runtime_error("unreadable public key");
  }
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new(key.get(), nullptr), EVP_PKEY_CTX_free);
  std::size_t len = 0;
  auto* in = reinterpret_cast<const unsigned char*>(password.data());
  // The first encrypt call, with a null output, only reports the needed size in len. The second
  // call fills the buffer and sets len to the bytes written.
  if (EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
      EVP_PKEY_encrypt(ctx.get(), nullptr, &len, in, password.size()) <= 0) {
    throw std::runtime_error("encryption setup failed");
  }
  std::vector<unsigned char> cipher(len);
  if (EVP_PKEY_encrypt(ctx.get(), cipher.data(), &len, in, password.size()) <= 0) {
    throw std::runtime_error("encryption failed");
  }
  // This is four characters per three bytes, rounded up, plus one for the terminator
  // EVP_EncodeBlock writes. For example, 256 bytes need 344 characters, and the resize drops the
  // terminator.
  std::string base64(4 * ((len + 2) / 3) + 1, '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), cipher.data(),
                                static_cast<int>(len));
  base64.resize(static_cast<std::size_t>(written));
  return base64;
}

}  // namespace quoril::test
