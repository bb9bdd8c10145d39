#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace quoril {

// The service's long-lived secrets, created at first start with owner-only permissions:
// the RSA pair clients encrypt passwords with, and the access-token signing secret.
class ServiceKeys {
 public:
  static ServiceKeys load_or_create(const std::filesystem::path& dir);

  const std::string& public_pem() const { return public_pem_; }
  const std::string& token_secret() const { return token_secret_; }

  // Base64 of an RSA PKCS#1 v1.5 block → the plain text, or nothing when it does not decrypt.
  std::optional<std::string> decrypt(std::string_view base64) const;

 private:
  std::shared_ptr<EVP_PKEY> key_;
  std::string public_pem_;
  std::string token_secret_;
};

}  // namespace quoril
