#pragma once

#include <string>

namespace quoril::test {

// What the interface does before sending a password: RSA PKCS#1 v1.5 under the service's
// public key (PEM), standard Base64 of the 256-byte result.
std::string encrypt_password(const std::string& public_pem, const std::string& password);

}  // namespace quoril::test
