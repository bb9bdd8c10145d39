/*
 * Tests settings_origins, which extracts apiBaseUrl, releaseHostUrl and emoticonBaseUrl from
 * settings script text, whether written as JSON or by hand as JavaScript, and falls back to a
 * local address for the API.
 */
#include "settings_origins.h"

#include <gtest/gtest.h>

namespace quoril {
namespace {

TEST(SettingsOriginsTest, ReadsTheServiceFileAndHandWrittenOnes) {
  // As the service writes it.
  auto served = settings_origins(
      R"(window.__QUORIL_SETTINGS__ = {"apiBaseUrl":"https://im.example.com","rsaPublicKey":"-----BEGIN PUBLIC KEY-----\nAB\n","releaseHostUrl":"https://rel.example.com","emoticonBaseUrl":"https://im.example.com/emoticons"};)");
  EXPECT_EQ(served.api_base_url, "https://im.example.com");
  EXPECT_EQ(served.release_host_url, "https://rel.example.com");
  EXPECT_EQ(served.emoticon_base_url, "https://im.example.com/emoticons");

  // By hand: bare keys, single quotes, line breaks, a longer name that merely ends alike.
  auto hand = settings_origins(
      "window.__QUORIL_SETTINGS__ = {\n  oldApiBaseUrl: 'http://old',\n  apiBaseUrl :\n"
      "    'http://10.0.0.5:9503',\n}\n");
  // oldApiBaseUrl comes first yet is not taken, so a key must match whole, not as a suffix; a key
  // that is absent yields an empty string.
  EXPECT_EQ(hand.api_base_url, "http://10.0.0.5:9503");
  EXPECT_EQ(hand.release_host_url, "");
}

TEST(SettingsOriginsTest, WithoutAServiceAddressThePageReachesTheLocalService) {
  // With no text, or text that names no apiBaseUrl, the API address defaults to the local service.
  EXPECT_EQ(settings_origins(std::nullopt).api_base_url, "http://127.0.0.1:9503");
  EXPECT_EQ(settings_origins("window.__QUORIL_SETTINGS__ = window.__QUORIL_SETTINGS__ || {}")
                .api_base_url,
            "http://127.0.0.1:9503");
  // An empty value also takes the default rather than leaving the address blank.
  EXPECT_EQ(settings_origins(R"({"apiBaseUrl": ""})").api_base_url, "http://127.0.0.1:9503");
  // An unterminated value names nothing.
  EXPECT_EQ(settings_origins(R"({"apiBaseUrl": "http://x)").api_base_url, "http://127.0.0.1:9503");
}

}  // namespace
}  // namespace quoril
