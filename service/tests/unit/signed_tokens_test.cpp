// The bytes of both kinds of signed token, checked against OpenSSL rather than the library the
// service signs with: a media server must accept the room tokens, and session tokens already
// handed out must keep verifying whatever the signing code becomes.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>
#include <vector>

#include "rtc/livekit_token.hpp"
#include "security/tokens.hpp"

namespace quoril {
namespace {

// One-shot OpenSSL HMAC; the returned raw MAC is length bytes long, which is 32 for SHA-256.
std::string openssl_hmac_sha256(const std::string& key, const std::string& data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &length);
  return std::string(reinterpret_cast<const char*>(mac), length);
}

// EVP_EncodeBlock writes padded standard base64 plus a terminating NUL, so the buffer holds 4
// characters per started 3 bytes plus 1. Padding is stripped and + and / are mapped to - and _.
// For example, 4 raw bytes give "xxxxxx==", which becomes 6 characters.
std::string openssl_base64url(const std::string& raw) {
  std::vector<unsigned char> out(4 * ((raw.size() + 2) / 3) + 1);
  auto length = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(raw.data()),
                                static_cast<int>(raw.size()));
  std::string text(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length));
  while (!text.empty() && text.back() == '=') {
    text.pop_back();
  }
  for (auto& c : text) {
    c = c == '+' ? '-' : c == '/' ? '_' : c;
  }
  return text;
}

// Undoes the mapping and pads back to a multiple of 4: 6 characters get two '='. EVP_DecodeBlock
// counts whole 3-byte groups, padding included, so 8 characters decode to 6 and the 2 padding
// bytes are subtracted, leaving 4. A negative length means the input did not decode, and an empty
// string is returned.
std::string openssl_from_base64url(std::string text) {
  for (auto& c : text) {
    c = c == '-' ? '+' : c == '_' ? '/' : c;
  }
  auto padding = (4 - text.size() % 4) % 4;
  text.append(padding, '=');
  std::vector<unsigned char> out(text.size());
  auto length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (length < 0) {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(out.data()),
                     static_cast<std::size_t>(length) - padding);
}

// The expected JWT is written out by hand, with claim keys in sorted order and exp = nbf + 600 =
// 1700000600. The signature is an HMAC over "header.payload". Key order and spacing therefore have
// to match exactly.
TEST(SignedTokens, RoomTokenIsTheDocumentedJwtToTheByte) {
  const std::string secret = "a-media-server-secret-of-40-characters!!";
  auto token = livekit_access_token("quoril", secret, RoomGrant{"room-7", "42", "张三"},
                                    1'700'000'000, std::chrono::seconds(600));
  auto signing_input =
      openssl_base64url(R"({"alg":"HS256","typ":"JWT"})") + "." +
      openssl_base64url(
          R"({"exp":1700000600,"iss":"quoril","name":"张三","nbf":1700000000,"sub":"42",)"
          R"("video":{"canPublish":true,"canPublishData":true,"canSubscribe":true,)"
          R"("room":"room-7","roomJoin":true}})");
  EXPECT_EQ(token,
            signing_input + "." + openssl_base64url(openssl_hmac_sha256(secret, signing_input)));
}

// sign_in returns "payload.signature". The payload decodes to fields that start with the user id,
// and the signature must equal the OpenSSL HMAC under only the first 32 bytes of the secret.
TEST(SignedTokens, SessionTokensAreSignedUnderTheSecretsFirst32Bytes) {
  // Stored secrets are at least 32 bytes; one written longer by hand signs with its first 32.
  const std::string secret = std::string(32, 'k') + "and more";
  constexpr std::int64_t kNow = 1'700'000'000;
  TokenService tokens(secret, std::chrono::seconds(7200), std::chrono::seconds(1800),
                      std::chrono::seconds(30 * 24 * 3600));
  const std::string key = secret.substr(0, 32);

  auto issued = tokens.sign_in(42, 3, kNow);
  auto dot = issued.find('.');
  ASSERT_NE(dot, std::string::npos);
  auto plain = openssl_from_base64url(issued.substr(0, dot));
  EXPECT_EQ(plain.substr(0, 3), "42:");
  EXPECT_EQ(issued.substr(dot + 1), openssl_base64url(openssl_hmac_sha256(key, plain)));

  // A token made outside the service the same way is one of its own.
  std::string forged_payload = "7:0:1700000000:1700000000:1700007200:0123456789abcdef";
  auto made = openssl_base64url(forged_payload) + "." +
              openssl_base64url(openssl_hmac_sha256(key, forged_payload));
  auto claims = tokens.verify(made, kNow);
  ASSERT_TRUE(claims);
  EXPECT_EQ(claims->uid, 7);
  // The same payload signed with the whole 40-byte secret must not verify.
  EXPECT_FALSE(tokens.verify(openssl_base64url(forged_payload) + "." +
                                 openssl_base64url(openssl_hmac_sha256(secret, forged_payload)),
                             kNow))
      << "the whole 40 bytes are not the key";
}

}  // namespace
}  // namespace quoril
